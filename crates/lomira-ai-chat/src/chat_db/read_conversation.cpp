#include "lomira_ai_chat/chat_db/read_conversation.h"

#include <fmt/ranges.h>

#include <string_view>

#include "lomira_ai_chat/chat_db/conversation.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/chat_db/message.h"
#include "lomira_ai_chat/chat_db/thread.h"
#include "xlog/xlog.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/app/weak_app.h"

namespace lomira_ai_chat::chat_db {

using xmodels::Message;
using xmodels::Thread;
using zuda::future::Future;
using zuda::future::Task;

namespace {

constexpr std::string_view kTarget = "lomira_ai_chat::xdb::thread::read_conversation_threads_messages";

struct ThreadsAndMessages {
  std::vector<Thread> threads;
  std::vector<Message> messages;
};

// Stage 2, main thread.
Future<xstd::Result<std::vector<Thread>>> threads_from_rows(Task<xstd::Result<std::vector<xdb::Row>>> read,
                                                            std::int64_t conversation_id, zuda::WeakApp app) {
  auto rows = co_await std::move(read);
  if (!rows) co_return std::unexpected(std::move(rows).error());
  XLOG_DEBUG_T(kTarget, "conversation_id={}, rows.len={}", conversation_id, rows->size());
  auto threads = app.update([&](zuda::AppManager& manager) -> xstd::Result<std::vector<Thread>> {
    std::vector<Thread> made;
    made.reserve(rows->size());
    for (auto& row : *rows) {
      auto thread = xmodels::thread_from_row(std::move(row), manager.app());
      if (!thread) return std::unexpected(std::move(thread).error());
      made.push_back(std::move(*thread));
    }
    return made;
  });
  if (!threads) co_return std::unexpected(std::move(threads).error());
  co_return std::move(*threads);
}

// Stage 3, runtime.
Future<xstd::Result<ThreadsAndMessages>> read_messages_of(std::vector<Thread> threads) {
  std::vector<std::int64_t> ids;
  ids.reserve(threads.size());
  for (const Thread& thread : threads) ids.push_back(thread.id);
  XLOG_DEBUG_T(kTarget, "thread_ids={}", ids);
  auto messages = co_await read_messages_by_thread_ids(std::move(ids));
  if (!messages) co_return std::unexpected(std::move(messages).error());
  co_return ThreadsAndMessages{.threads = std::move(threads), .messages = std::move(*messages)};
}

// Stage 4, main thread. A message of no thread here is dropped.
Future<xstd::Result<std::vector<Thread>>> fill_message_lists(Task<xstd::Result<ThreadsAndMessages>> read,
                                                             zuda::WeakApp app) {
  auto pair = co_await std::move(read);
  if (!pair) co_return std::unexpected(std::move(pair).error());
  auto filled = app.update([&](zuda::AppManager& manager) {
    zuda::App& a = manager.app();
    for (Thread& thread : pair->threads) {
      std::vector<Message> own;
      for (Message& message : pair->messages) {
        if (message.thread_id == thread.id) own.push_back(std::move(message));
      }
      thread.message_vec_entity.replace(std::move(own), a);
      a.notify_entity(thread.message_vec_entity.entity().entity_id());
    }
  });
  if (!filled) co_return std::unexpected(std::move(filled).error());
  co_return std::move(pair->threads);
}

// Waits for `earlier`; touches the database only if it succeeded.
Future<xstd::Result<std::vector<xstd::SharedString>>> delete_conversation_after_step(Task<xstd::Result<void>> earlier,
                                                                                     std::int64_t conversation_id) {
  auto done = co_await std::move(earlier);
  if (!done) co_return std::unexpected(std::move(done).error());
  auto connection = co_await MAIN_DB.acquire();
  if (!connection) co_return std::unexpected(std::move(connection).error());
  co_return co_await delete_conversation(*connection, conversation_id);
}

}  // namespace

Task<xstd::Result<std::vector<Thread>>> read_conversation_threads_messages(std::int64_t conversation_id,
                                                                           zuda::App& app) {
  auto rows = xruntime::spawn_runtime(app, read_thread_rows_by_conversation_id(conversation_id));
  auto threads = app.spawn([rows = std::move(rows), conversation_id](zuda::WeakApp weak) mutable {
    return threads_from_rows(std::move(rows), conversation_id, std::move(weak));
  });
  auto read = xruntime::spawn_runtime(std::move(threads), app,
                                      [](std::vector<Thread> made) { return read_messages_of(std::move(made)); });
  return app.spawn([read = std::move(read)](zuda::WeakApp weak) mutable {
    return fill_message_lists(std::move(read), std::move(weak));
  });
}

Task<xstd::Result<std::vector<xstd::SharedString>>> delete_conversation_after(Task<xstd::Result<void>> earlier,
                                                                              std::int64_t conversation_id,
                                                                              const zuda::App& app) {
  return xruntime::spawn_runtime(app, delete_conversation_after_step(std::move(earlier), conversation_id));
}

Future<xstd::Result<void>> clear_message_content(std::int64_t message_id) {
  auto connection = co_await MAIN_DB.acquire();
  if (!connection) co_return std::unexpected(std::move(connection).error());
  const std::optional<ai::api::Content> none;
  co_return co_await update_message_content(*connection, message_id, none);
}

}  // namespace lomira_ai_chat::chat_db
