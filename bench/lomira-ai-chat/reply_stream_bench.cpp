// A streamed reply of 1,000 or 10,000 items into one message, end to end:
// the local server plays the chat-completions events, a reader pulls them on
// the runtime, the main thread merges each into the message, and the
// message's content goes to a real SQLite file through its write lane,
// where writes not started yet give way to newer ones. Reported: items per
// second (real time), CPU time per item (the whole process: main thread,
// runtime, database and server) and the statements that wrote the
// message's row per reply (counted by a trigger). The goal is less than
// 0.2 ms per streamed item, the same at both lengths.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "ai/provider/provider.h"
#include "http_client/app_client.h"
#include "http_client/testing/test_server.h"
#include "lomira_ai_chat/chat_db/conversation.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/chat_db/thread.h"
#include "lomira_ai_chat/testing/chat_app.h"
#include "lomira_ai_chat/testing/chat_window.h"
#include "lomira_ai_chat/xai_chat/conversation.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "xdb/connection.h"
#include "stream_http_client/stream_http_client.h"
#include "xruntime/testing/loop_app.h"
#include "zuda/app/app_templates.h"

namespace {

using lomira_ai_chat::testing::ChatApp;
using zuda::future::Future;
using zuda::future::Task;


std::chrono::nanoseconds process_cpu_time() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

Future<xstd::Result<std::int64_t>> store_thread() {
  auto connection = co_await lomira_ai_chat::chat_db::MAIN_DB.acquire();
  if (!connection) co_return std::unexpected(std::move(connection).error());
  // Counts the statements that change a message row.
  auto counting = co_await connection->execute(xdb::Statement(
      "CREATE TABLE IF NOT EXISTS bench_writes (n INTEGER NOT NULL)"));
  if (!counting) co_return std::unexpected(std::move(counting).error());
  auto trigger = co_await connection->execute(
      xdb::Statement("CREATE TRIGGER IF NOT EXISTS bench_count_writes AFTER UPDATE ON messages "
                     "BEGIN INSERT INTO bench_writes VALUES (1); END"));
  if (!trigger) co_return std::unexpected(std::move(trigger).error());
  auto conversation =
      co_await lomira_ai_chat::chat_db::create_conversation(*connection, std::nullopt, std::nullopt, std::nullopt);
  if (!conversation) co_return std::unexpected(std::move(conversation).error());
  // Each request carries the new message alone.
  lomira_ai_chat::xmodels::TransientThread settings;
  settings.message_context_limit = 0;
  co_return co_await lomira_ai_chat::chat_db::create_thread(*connection, *conversation, settings);
}

template <typename T>
Future<void> deliver(Task<T> task, std::optional<T>* output) {
  output->emplace(co_await std::move(task));
}

// The row writes counted so far.
Future<xstd::Result<std::int64_t>> count_writes() {
  auto connection = co_await lomira_ai_chat::chat_db::MAIN_DB.acquire();
  if (!connection) co_return std::unexpected(std::move(connection).error());
  auto row = co_await connection->fetch_one(xdb::Statement("SELECT count(*) AS n FROM bench_writes"));
  if (!row) co_return std::unexpected(std::move(row).error());
  co_return row->get<std::int64_t>("n");
}

// One chat application for the process, shared by both lengths: MAIN_DB is
// opened once per process, in the data folder of the first ChatApp, which a
// second ChatApp would find deleted with the first.
struct Fixture {
  ChatApp app;
  zuda::Entity<lomira_ai_chat::xai_chat::AIChatWindowState> window =
      lomira_ai_chat::testing::open_chat_window(app).state;
  std::shared_ptr<stream_http_client::StreamHttpClient> client = std::make_shared<stream_http_client::StreamHttpClient>(
      stream_http_client::StreamHttpClient::new_from_timeout(std::chrono::seconds(30)));

  Fixture() {
    app.update([&](zuda::App& a) { http_client::init(a, client); });
  }

  static Fixture& once() {
    static Fixture fixture;
    return fixture;
  }
};

void BM_StreamReplyIntoOneMessage(benchmark::State& state) {
  const auto items = static_cast<int>(state.range(0));
  Fixture& fixture = Fixture::once();
  ChatApp& f = fixture.app;
  const auto& window = fixture.window;
  http_client::testing::TestServer server;
  std::string body;
  for (int item = 0; item < items; ++item) {
    body += fmt::format(
        R"(data: {{"id":"c1","object":"chat.completion.chunk","created":1,"model":"local","choices":[{{"index":0,"delta":{{"content":"word{} "}},"finish_reason":null}}]}})"
        "\n\n",
        item);
  }
  body += "data: [DONE]\n\n";
  server.route("POST", "/v1/chat/completions", http_client::testing::Reply::event_stream({body}));

  auto stored = f.update([](zuda::App& app) {
    return app.global<xruntime::Runtime>().spawn(store_thread());
  });
  const auto thread_id = f.wait(xruntime::testing::join(std::move(stored)));
  if (!thread_id || !*thread_id) {
    state.SkipWithError("the thread could not be stored");
    return;
  }
  const std::int64_t id = **thread_id;
  const auto writes_before = f.wait(xruntime::testing::join(
      f.update([](zuda::App& app) { return app.global<xruntime::Runtime>().spawn(count_writes()); })));

  ai::provider::Provider provider(ai::provider::Member::LMStudio, fixture.client);
  provider.set_api_base_(xstd::SharedString(server.url("")));
  const ai::api::Model model =
      ai::api::LanguageModel{.id = xstd::SharedString("local"), .name = xstd::SharedString("Local"), .is_enabled = true};

  auto thread = f.update([&](zuda::App& app) {
    return app.new_entity<lomira_ai_chat::xmodels::Thread>([&](auto&) {
      return lomira_ai_chat::xmodels::Thread{
          .id = id, .message_vec_entity = zuda::model::VecEntity<lomira_ai_chat::xmodels::Message>(app)};
    });
  });

  std::chrono::nanoseconds cpu{0};
  std::int64_t streamed = 0;
  std::int64_t replies = 0;
  for (auto _ : state) {
    const auto cpu_before = process_cpu_time();
    std::optional<xstd::Result<std::int64_t>> outcome;
    f.update([&](zuda::App& app) {
      const auto& shown = window.read(app);
      lomira_ai_chat::xai_chat::ReplyTargets targets{
          .message_task_manager = shown.message_task_manager,
          .thread = thread,
          .toaster = shown.toaster,
          .write_lanes = shown.write_lanes,
          .link_sources = {},
          .input = shown.transient_conversation_entity,
          .input_text_area = shown.conversation_input_text_area,
          .model_name = model.name(),
          .shown_conversation = shown.conversation_entity,
          .conversation_previews = shown.conversation_preview_vec_entity,
      };
      const auto key = shown.message_task_manager.read(app).message_task_id();
      auto reply = lomira_ai_chat::xai_chat::send_language_model_message(
          id, xstd::SharedString("Count"), {}, false, provider, model, key, std::move(targets), app);
      app.spawn([&outcome, reply = std::move(reply)](zuda::WeakApp) mutable {
           return deliver(std::move(reply), &outcome);
         })
          .detach();
    });
    if (!f.serve_until([&](zuda::App&) { return outcome.has_value(); })) {
      state.SkipWithError("the reply did not finish");
      break;
    }
    if (!*outcome) {
      state.SkipWithError(fmt::format("the reply failed: {}", outcome->error().report()).c_str());
      break;
    }
    cpu += process_cpu_time() - cpu_before;
    streamed += items;
    ++replies;
  }
  state.counters["items_per_second"] = benchmark::Counter(static_cast<double>(streamed), benchmark::Counter::kIsRate);
  if (streamed > 0) {
    state.counters["cpu_ms_per_item"] =
        std::chrono::duration<double, std::milli>(cpu).count() / static_cast<double>(streamed);
    auto counted = f.update([](zuda::App& app) { return app.global<xruntime::Runtime>().spawn(count_writes()); });
    const auto writes = f.wait(xruntime::testing::join(std::move(counted)));
    if (writes && *writes && writes_before && *writes_before) {
      state.counters["row_writes_per_reply"] =
          static_cast<double>(**writes - **writes_before) / static_cast<double>(replies);
    }
  }
}
BENCHMARK(BM_StreamReplyIntoOneMessage)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
