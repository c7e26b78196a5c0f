#pragma once

// What the tests of the record operations share: the chat application of
// the testing library with a window state, and quick ways to store rows,
// files and open conversations.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ai/api/content.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/chat_db/read_conversation.h"
#include "lomira_ai_chat/paths.h"
#include "lomira_ai_chat/testing/chat_app.h"
#include "lomira_ai_chat/testing/chat_window.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ai_chat/xmodels/message.h"
#include "support.h"
#include "xruntime/runtime.h"
#include "zuda/app/app_templates.h"
#include "zuda/model/vec_entity.h"
#include "zuda/subscription/subscription.h"

namespace lomira_ai_chat::tests {

using testing::ChatApp;
using xai_chat::AIChatWindowState;
using zuda::future::Task;

// Runs `flow` on the application's runtime and waits for it.
template <typename T>
T run(ChatApp& f, Future<T> flow) {
  auto task = f.update([&](zuda::App& app) { return app.global<xruntime::Runtime>().spawn(std::move(flow)); });
  if constexpr (std::is_void_v<T>) {
    ok(f.wait(xruntime::testing::join(std::move(task))));
  } else {
    return ok(f.wait(xruntime::testing::join(std::move(task))));
  }
}

// Each row of `sql` as text (see column()), read on a connection of MAIN_DB.
inline Future<std::vector<std::string>> stored(std::string sql) {
  auto connection = ok(co_await chat_db::MAIN_DB.acquire());
  co_return co_await column(connection, std::move(sql));
}

inline Future<bool> stored_equals(std::string sql, std::vector<std::string> expected) {
  co_return co_await stored(std::move(sql)) == expected;
}

// A condition for serve_until_stored: `sql` reads `expected`.
inline ChatApp::StoredCondition reads(std::string sql, std::vector<std::string> expected) {
  return [sql = std::move(sql), expected = std::move(expected)] { return stored_equals(sql, expected); };
}

// Runs statements of the test's own (triggers, fixtures).
inline Future<void> execute(std::vector<std::string> statements) {
  auto connection = ok(co_await chat_db::MAIN_DB.acquire());
  for (auto& sql : statements) ok(co_await connection.execute(xdb::Statement(std::move(sql))));
}

// A file of a few bytes at `path`.
inline std::filesystem::path touch(const std::filesystem::path& path) {
  std::ofstream(path) << "stored";
  return path;
}

inline std::filesystem::path files_dir() { return ok(FILES_DIR()); }

inline ai::api::Part file_part(const std::filesystem::path& path) {
  return ai::api::file(path, std::nullopt, xfile::FileType::Png);
}

// Serves the main loop until `task` has ended and gives its output.
template <typename T>
Future<void> deliver(Task<T> task, std::optional<T>* output) {
  output->emplace(co_await std::move(task));
}
template <typename T>
T finish(ChatApp& f, Task<T> task) {
  std::optional<T> output;
  f.update([&](zuda::App& app) {
    app.spawn([&output, task = std::move(task)](zuda::WeakApp) mutable { return deliver(std::move(task), &output); })
        .detach();
  });
  EXPECT_TRUE(f.serve_until([&](zuda::App&) { return output.has_value(); }));
  return std::move(*output);
}

// Reads stored conversation `id` and shows it as the open conversation.
inline void open_conversation(ChatApp& f, const zuda::Entity<AIChatWindowState>& state, std::int64_t id) {
  auto threads = ok(finish(f, f.update([&](zuda::App& app) { return chat_db::read_conversation_threads_messages(id, app); })));
  f.update([&](zuda::App& app) {
    auto conversation = state.read(app).conversation_entity;
    auto list = conversation.read(app).thread_vec_entity;
    list.replace(std::move(threads), app);
    conversation.update(app, [&](xmodels::Conversation& open, zuda::Context<xmodels::Conversation>&) { open.id = id; });
  });
}

// Counts the notifications of one entity from the next update on.
struct Notifications {
  Notifications(ChatApp& f, const zuda::AnyEntity& observed)
      : subscription(f.update([&](zuda::App& app) {
          return app.on_notify_entity(observed, [this](zuda::AppManager&) {
            ++count;
            return true;
          });
        })) {}
  int count = 0;
  zuda::Subscription subscription;
};

// The ids of the messages `list` holds, in order.
inline std::vector<std::int64_t> ids_of(ChatApp& f, const zuda::model::VecEntity<xmodels::Message>& list) {
  return f.update([&](zuda::App& app) {
    std::vector<std::int64_t> ids;
    for (const auto& child : list.entities(app)) ids.push_back(child.read(app).id);
    return ids;
  });
}

}  // namespace lomira_ai_chat::tests
