// Opening a long stored conversation from the sidebar, on a real SQLite file,
// beside a floor: the same rows read through SQLite's C API.
//
// The conversation: 10 threads (the most a conversation is read with) of
// 1,000 messages (the most read per thread) of a sentence each, 10,000 in
// all; stored thread by thread ("contiguous"), or the threads in turn
// ("interleaved"), as replies streaming side by side store them.
//
// Each iteration times, alternating:
// - the opening, from the call to the filled lists: the thread rows and the
//   messages read on the runtime, the Thread and Message entities made and
//   listed on the main thread. It ends when its task's output reaches the
//   main thread, not when the harness next looks (every millisecond);
// - the floor: a connection of its own on the benchmark's thread, the same
//   statements (the thread rows, then each thread's newest messages),
//   prepared once as the program's statement cache keeps them, every column
//   of every row read into a plain record, texts copied.
// Reported: the opening's real time per iteration, and as counters the
// medians open_ms and floor_ms and their ratio open_over_floor (goal: at
// most 2.5).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "lomira_ai_chat/chat_db/conversation.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/chat_db/message.h"
#include "lomira_ai_chat/chat_db/thread.h"
#include "lomira_ai_chat/heap_policy.h"
#include "lomira_ai_chat/testing/chat_app.h"
#include "lomira_ai_chat/testing/chat_window.h"
#include "lomira_ai_chat/xai_chat/conversation_lists.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "xruntime/testing/loop_app.h"
#include "zuda/app/app_templates.h"

namespace {

using lomira_ai_chat::testing::ChatApp;
using zuda::future::Future;
using zuda::future::Task;
using Clock = std::chrono::steady_clock;

constexpr int kThreads = 10;
constexpr int kMessagesPerThread = 1'000;

// The conversation's id; its messages alternate between the two roles and
// hold a sentence each, stored in one transaction.
Future<xstd::Result<std::int64_t>> store_conversation(bool interleaved) {
  auto transaction = co_await lomira_ai_chat::chat_db::MAIN_DB.begin();
  if (!transaction) co_return std::unexpected(std::move(transaction).error());
  auto conversation =
      co_await lomira_ai_chat::chat_db::create_conversation(*transaction, std::nullopt, std::nullopt, std::nullopt);
  if (!conversation) co_return std::unexpected(std::move(conversation).error());
  std::vector<std::int64_t> threads;
  for (int t = 0; t < kThreads; ++t) {
    auto thread = co_await lomira_ai_chat::chat_db::create_thread(*transaction, *conversation, {});
    if (!thread) co_return std::unexpected(std::move(thread).error());
    threads.push_back(*thread);
  }
  const int outer = interleaved ? kMessagesPerThread : kThreads;
  const int inner = interleaved ? kThreads : kMessagesPerThread;
  for (int i = 0; i < outer; ++i) {
    for (int j = 0; j < inner; ++j) {
      const int t = interleaved ? j : i;
      const int m = interleaved ? i : j;
      const ai::api::Role role = m % 2 == 0 ? ai::api::Role::User : ai::api::Role::Assistant;
      const ai::api::Content content(xstd::SharedString(
          fmt::format("Message {} of thread {}: a sentence of the length a chat holds.", m, t)));
      auto message = co_await lomira_ai_chat::chat_db::create_message(*transaction, threads[t], role, content);
      if (!message) co_return std::unexpected(std::move(message).error());
    }
  }
  auto committed = co_await std::move(*transaction).commit();
  if (!committed) co_return std::unexpected(std::move(committed).error());
  // Into the file, as SQLite's own checkpoints keep a user's: the rows are
  // read from the database, not from the write-ahead log.
  auto connection = co_await lomira_ai_chat::chat_db::MAIN_DB.acquire();
  if (!connection) co_return std::unexpected(std::move(connection).error());
  auto checkpointed = co_await connection->fetch_all(xdb::Statement("PRAGMA wal_checkpoint(TRUNCATE)"));
  if (!checkpointed) co_return std::unexpected(std::move(checkpointed).error());
  co_return *conversation;
}

// A task's output and when it reached the main thread.
template <typename T>
struct Delivered {
  T output;
  Clock::time_point at;
};

template <typename T>
Future<void> deliver(Task<T> task, std::optional<Delivered<T>>* delivered) {
  T output = co_await std::move(task);
  delivered->emplace(Delivered<T>{std::move(output), Clock::now()});
}

// Serves the loop until `task` has ended. The harness looks at the output
// only every millisecond; the time it was delivered is taken where it was.
template <typename T>
std::optional<Delivered<T>> wait_for(ChatApp& f, Task<T> task) {
  std::optional<Delivered<T>> delivered;
  f.update([&](zuda::App& app) {
    app.spawn([&delivered, task = std::move(task)](zuda::WeakApp) mutable {
         return deliver(std::move(task), &delivered);
       })
        .detach();
  });
  if (!f.serve_until([&](zuda::App&) { return delivered.has_value(); })) return std::nullopt;
  return delivered;
}

// ---- The floor ------------------------------------------------------------------

struct FloorMessage {
  std::int64_t id = 0;
  std::int64_t thread_id = 0;
  std::string role;
  std::optional<std::string> content;
  std::optional<std::int64_t> is_pinned;
  std::optional<std::string> provider_message_id;
};

std::optional<std::string> text_of(sqlite3_stmt* statement, int column) {
  const auto* text = sqlite3_column_text(statement, column);
  if (text == nullptr) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

// The statements the opening runs, on a connection of the floor's own,
// prepared once as the program's statement cache keeps its own.
class Floor {
 public:
  explicit Floor(const std::string& path) {
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    db_.reset(db);  // closed also when the opening failed
    if (opened != SQLITE_OK) return;
    threads_ = prepare(
        R"(SELECT "id", "conversation_id", "provider_id", "model_id", "message_context_limit", )"
        R"("system_prompt", "reasoning_effort", "output_token_limit", "temperature", "presence_penalty", )"
        R"("frequency_penalty", "top_p", "top_k" FROM "threads" WHERE "threads"."conversation_id" = ? )"
        R"(ORDER BY "id" LIMIT 10)");
    messages_ = prepare(R"(SELECT "id", "thread_id", "role", "content", "is_pinned", "provider_message_id" )"
                        R"(FROM "messages" WHERE "messages"."thread_id" = ? ORDER BY "id" DESC LIMIT ?)");
  }

  // The messages of the conversation's threads; none when a statement fails.
  std::optional<std::vector<FloorMessage>> read(std::int64_t conversation_id) const {
    if (!threads_ || !messages_) return std::nullopt;
    std::vector<std::int64_t> threads;
    sqlite3_stmt* statement = threads_.get();
    sqlite3_bind_int64(statement, 1, conversation_id);
    int stepped = SQLITE_ROW;
    while ((stepped = sqlite3_step(statement)) == SQLITE_ROW) threads.push_back(sqlite3_column_int64(statement, 0));
    sqlite3_reset(statement);
    if (stepped != SQLITE_DONE) return std::nullopt;

    std::vector<FloorMessage> messages;
    statement = messages_.get();
    for (const std::int64_t thread : threads) {
      sqlite3_bind_int64(statement, 1, thread);
      sqlite3_bind_int64(statement, 2, kMessagesPerThread);
      const std::size_t first = messages.size();
      while ((stepped = sqlite3_step(statement)) == SQLITE_ROW) {
        FloorMessage& message = messages.emplace_back();
        message.id = sqlite3_column_int64(statement, 0);
        message.thread_id = sqlite3_column_int64(statement, 1);
        message.role = text_of(statement, 2).value_or("");
        message.content = text_of(statement, 3);
        if (sqlite3_column_type(statement, 4) != SQLITE_NULL) message.is_pinned = sqlite3_column_int64(statement, 4);
        message.provider_message_id = text_of(statement, 5);
      }
      sqlite3_reset(statement);
      if (stepped != SQLITE_DONE) return std::nullopt;
      std::reverse(messages.begin() + static_cast<std::ptrdiff_t>(first), messages.end());
    }
    return messages;
  }

 private:
  struct Close {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  };
  struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
  };
  using PreparedStatement = std::unique_ptr<sqlite3_stmt, Finalize>;

  // Null when the SQL does not prepare.
  PreparedStatement prepare(const char* sql) const {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    return PreparedStatement(statement);
  }

  // Declared first, so the statements are finalized before it closes.
  std::unique_ptr<sqlite3, Close> db_;
  PreparedStatement threads_;
  PreparedStatement messages_;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double ms_between(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration<double, std::milli>(end - start).count();
}

// One database for the process (MAIN_DB is opened once), holding both
// conversations; a window with the sidebar read; the program's heap policy.
struct Stored {
  // First, so every thread starts under it, as in the program.
  struct HeapPolicy {
    HeapPolicy() { lomira_ai_chat::apply_heap_policy(); }
  } heap_policy;
  ChatApp app;
  zuda::Entity<lomira_ai_chat::xai_chat::AIChatWindowState> window =
      lomira_ai_chat::testing::open_chat_window(app).state;
  // Contiguous, then interleaved; none when storing failed.
  std::optional<std::int64_t> conversations[2];
  bool listed = false;

  Stored() {
    for (const bool interleaved : {false, true}) {
      auto storing = app.update(
          [&](zuda::App& a) { return a.global<xruntime::Runtime>().spawn(store_conversation(interleaved)); });
      const auto stored = app.wait(xruntime::testing::join(std::move(storing)));
      if (stored && *stored) conversations[interleaved ? 1 : 0] = **stored;
    }
    const auto read = wait_for(app, app.update([&](zuda::App& a) {
      return lomira_ai_chat::xai_chat::read_conversation_preview_vec_entity(window, a);
    }));
    listed = read && read->output;
  }

  static Stored& once() {
    static Stored stored;
    return stored;
  }
};

// Argument: 1 for interleaved messages.
void BM_OpenAConversationOfTenThousandMessages(benchmark::State& state) {
  const bool interleaved = state.range(0) != 0;
  Stored& stored = Stored::once();
  ChatApp& f = stored.app;
  const auto& window = stored.window;
  if (!stored.conversations[interleaved ? 1 : 0] || !stored.listed) {
    state.SkipWithError("the conversation could not be stored or listed");
    return;
  }
  const std::int64_t id = *stored.conversations[interleaved ? 1 : 0];
  const Floor floor((f.home.app_dir() / "db" / "main.sqlite").string());

  std::vector<double> opens, floors;
  std::size_t floor_messages = 0;
  for (auto _ : state) {
    const auto floor_start = Clock::now();
    const auto read = floor.read(id);
    floors.push_back(ms_between(floor_start, Clock::now()));
    if (!read) {
      state.SkipWithError("the floor could not read the conversation");
      break;
    }
    floor_messages = read->size();

    const auto open_start = Clock::now();
    const auto opened = wait_for(f, f.update([&](zuda::App& app) {
      return lomira_ai_chat::xai_chat::read_conversation_thread_vec_entity(id, window, app);
    }));
    if (!opened || !opened->output) {
      state.SkipWithError("the conversation did not open");
      break;
    }
    opens.push_back(ms_between(open_start, opened->at));
    state.SetIterationTime(opens.back() / 1000.0);
  }
  const std::size_t messages = f.update([&](zuda::App& app) {
    std::size_t count = 0;
    const auto& open = window.read(app).conversation_entity.read(app);
    for (const auto& thread : open.thread_vec_entity.entities(app)) {
      count += thread.read(app).message_vec_entity.entities(app).size();
    }
    return count;
  });
  if (messages != floor_messages) state.SkipWithError("the opening and the floor read different rows");
  if (opens.empty()) return;
  state.counters["messages"] = static_cast<double>(messages);
  state.counters["open_ms"] = median(opens);
  state.counters["floor_ms"] = median(floors);
  state.counters["open_over_floor"] = median(opens) / median(floors);
  state.SetLabel(interleaved ? "interleaved" : "contiguous");
}
BENCHMARK(BM_OpenAConversationOfTenThousandMessages)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(21);

}  // namespace
