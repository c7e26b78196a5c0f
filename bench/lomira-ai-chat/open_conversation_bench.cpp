// Opening a stored conversation of 3 threads of 1,000 messages each from the
// sidebar, on a real SQLite file: from the call to the filled lists (the
// thread rows and the messages read on the runtime, the Thread and Message
// entities made and listed on the main thread). Reported: real time per
// opening.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "lomira_ai_chat/chat_db/conversation.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/chat_db/message.h"
#include "lomira_ai_chat/chat_db/thread.h"
#include "lomira_ai_chat/testing/chat_app.h"
#include "lomira_ai_chat/xai_chat/conversation_lists.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "xruntime/testing/loop_app.h"
#include "zuda/app/app_templates.h"

namespace {

using lomira_ai_chat::testing::ChatApp;
using zuda::future::Future;
using zuda::future::Task;

constexpr int kThreads = 3;
constexpr int kMessagesPerThread = 1'000;

// The conversation's id; its messages alternate between the two roles and
// hold a sentence each, stored in one transaction.
Future<xstd::Result<std::int64_t>> store_conversation() {
  auto transaction = co_await lomira_ai_chat::chat_db::MAIN_DB.begin();
  if (!transaction) co_return std::unexpected(std::move(transaction).error());
  auto conversation =
      co_await lomira_ai_chat::chat_db::create_conversation(*transaction, std::nullopt, std::nullopt, std::nullopt);
  if (!conversation) co_return std::unexpected(std::move(conversation).error());
  for (int t = 0; t < kThreads; ++t) {
    auto thread = co_await lomira_ai_chat::chat_db::create_thread(*transaction, *conversation, {});
    if (!thread) co_return std::unexpected(std::move(thread).error());
    for (int m = 0; m < kMessagesPerThread; ++m) {
      const ai::api::Role role = m % 2 == 0 ? ai::api::Role::User : ai::api::Role::Assistant;
      const ai::api::Content content(xstd::SharedString(
          fmt::format("Message {} of thread {}: a sentence of the length a chat holds.", m, t)));
      auto message = co_await lomira_ai_chat::chat_db::create_message(*transaction, *thread, role, content);
      if (!message) co_return std::unexpected(std::move(message).error());
    }
  }
  auto committed = co_await std::move(*transaction).commit();
  if (!committed) co_return std::unexpected(std::move(committed).error());
  co_return *conversation;
}

template <typename T>
Future<void> deliver_opened(Task<T> task, std::optional<T>* output) {
  output->emplace(co_await std::move(task));
}

template <typename T>
std::optional<T> wait_for(ChatApp& f, Task<T> task) {
  std::optional<T> output;
  f.update([&](zuda::App& app) {
    app.spawn([&output, task = std::move(task)](zuda::WeakApp) mutable {
         return deliver_opened(std::move(task), &output);
       })
        .detach();
  });
  if (!f.serve_until([&](zuda::App&) { return output.has_value(); })) return std::nullopt;
  return output;
}

void BM_OpenAConversationOfThreeThousandMessages(benchmark::State& state) {
  ChatApp f;
  auto storing = f.update([](zuda::App& app) { return app.global<xruntime::Runtime>().spawn(store_conversation()); });
  const auto conversation = f.wait(xruntime::testing::join(std::move(storing)));
  if (!conversation || !*conversation) {
    state.SkipWithError("the conversation could not be stored");
    return;
  }
  const std::int64_t id = **conversation;
  const auto window = f.update([](zuda::App& app) { return lomira_ai_chat::xai_chat::new_window_state(app); });
  const auto listed = wait_for(f, f.update([&](zuda::App& app) {
    return lomira_ai_chat::xai_chat::read_conversation_preview_vec_entity(window, app);
  }));
  if (!listed || !*listed) {
    state.SkipWithError("the sidebar could not be read");
    return;
  }

  for (auto _ : state) {
    const auto opened = wait_for(f, f.update([&](zuda::App& app) {
      return lomira_ai_chat::xai_chat::read_conversation_thread_vec_entity(id, window, app);
    }));
    if (!opened || !*opened) {
      state.SkipWithError("the conversation did not open");
      break;
    }
  }
  const std::size_t messages = f.update([&](zuda::App& app) {
    std::size_t count = 0;
    const auto& open = window.read(app).conversation_entity.read(app);
    for (const auto& thread : open.thread_vec_entity.entities(app)) {
      count += thread.read(app).message_vec_entity.entities(app).size();
    }
    return count;
  });
  state.counters["messages"] = static_cast<double>(messages);
}
BENCHMARK(BM_OpenAConversationOfThreeThousandMessages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
