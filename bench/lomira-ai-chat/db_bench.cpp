// The chat database under load: single-row inserts, the way messages are
// stored one by one, reading a long conversation's messages back with typed
// row access and into message records, and storing a reply's content again
// and again as it grows. Also the prompt search, over the seeded library and
// over a large one.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "ai/api/content.h"
#include "lomira_ai_chat/chat_db/message.h"
#include "lomira_ai_chat/chat_db/migrate.h"
#include "lomira_ai_chat/heap_policy.h"
#include "lomira_ai_chat/xmodels/message.h"
#include "lomira_ai_chat/xmodels/prompt.h"
#include "lomira_ai_chat/xmodels/prompt_search.h"
#include "lomira_ai_chat/xsql/iden.h"
#include "lomira_ai_chat/xsql/row.h"
#include "xdb/init.h"
#include "xlog/fatal.h"
#include "xruntime/runtime.h"
#include "zuda/future/future.h"

namespace {

using lomira_ai_chat::xsql::Messages;
using zuda::future::Future;

// Unwraps a result or ends the program with the error's report, so a benchmark never goes on
// measuring after a failed statement. Taking the value out relies on fatal not returning. For a
// void result there is nothing to take out.
template <typename T>
T ok(xstd::Result<T> result) {
  if (!result) xlog::fatal(result.error().report());
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// Bridges a coroutine to a waiting thread by passing the flow's value to a promise. The promise is
// only pointed to, so the caller must keep it alive until the value is set. T cannot be void here,
// as the awaited value is the argument of set_value.
template <typename T>
Future<void> deliver(Future<T> flow, std::promise<T>* done) {
  done->set_value(co_await std::move(flow));
}

// Runs `flow` on the runtime and blocks the benchmark's thread until it ends.
template <typename T>
T block_on(const xruntime::Runtime& runtime, Future<T> flow) {
  // The promise lives on this stack frame and the wait on its future keeps the frame in place
  // meanwhile. It must be called from outside the runtime's own threads, since it blocks the one
  // it is on.
  std::promise<T> done;
  auto result = done.get_future();
  auto task = runtime.spawn(deliver(std::move(flow), &done));
  return result.get();
}

// Wraps the call in a constructor, so that a member's place in a class can decide when the policy
// is applied.
struct ProgramHeapPolicy {
  ProgramHeapPolicy() { lomira_ai_chat::apply_heap_policy(); }
};

// A migrated database in a fresh folder, removed afterwards, in a process
// with the program's heap policy.
class Database {
 public:
  Database() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lomira-bench-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer itself, so the string has to be writable, and it
    // names the real folder only after this call.
    if (::mkdtemp(pattern.data()) == nullptr) xlog::fatal("no temporary folder");
    folder_ = pattern;
    // The pool is an optional because it can be opened only once the folder exists, here in the
    // constructor's body.
    pool_ = block_on(runtime_, open(folder_ / "main.sqlite"));
  }
  ~Database() {
    // The pool is closed before its files are removed. The runtime is still running here, as
    // members are destroyed only after this body.
    block_on(runtime_, close(*pool_));
    std::filesystem::remove_all(folder_);
  }

  const xruntime::Runtime& runtime() const { return runtime_; }
  const xdb::Pool& pool() const { return *pool_; }

 private:
  // The path is taken by value so that the coroutine owns it across its suspensions.
  static Future<xdb::Pool> open(std::filesystem::path path) {
    auto pool = ok(co_await xdb::init(std::move(path)));
    ok(co_await lomira_ai_chat::chat_db::migrate(ok(co_await pool.acquire())));
    auto connection = ok(co_await pool.acquire());
    // The thread below refers to conversation 1, and the messages inserted later refer to thread
    // 1, so these two rows must exist before any benchmark stores a message.
    ok(co_await connection.execute(xdb::Statement(R"(INSERT INTO "conversations" ("name") VALUES ('bench'))")));
    ok(co_await connection.execute(xdb::Statement(R"(INSERT INTO "threads" ("conversation_id") VALUES (1))")));
    co_return pool;
  }
  // Returns a value only because deliver needs one to hand over; the result carries no
  // information.
  static Future<bool> close(xdb::Pool pool) {
    co_await pool.close();
    co_return true;
  }

  // First, so the runtime's threads start under it, as in the program.
  ProgramHeapPolicy heap_policy_;
  // Declared before the pool, so it is destroyed after it.
  xruntime::Runtime runtime_{2};
  std::filesystem::path folder_;
  std::optional<xdb::Pool> pool_;
};

// RETURNING gives back the new id with the insert itself, so no second query is needed for it.
const char* const kInsertMessage =
    R"(INSERT INTO "messages" ("thread_id", "role", "content") VALUES (?, ?, ?) RETURNING "id")";
const std::string kContent = R"([{"Text":"A reply of a few sentences, about the length of an ordinary chat message, )"
                             R"(with some punctuation, a number or two (42) and an ending."}])";

// Inserts one row after another on a single connection, awaiting each before the next, and returns
// the id of the last, or 0 when the count is 0. The pool is taken by value so the coroutine holds
// its own handle.
Future<std::int64_t> insert_messages(xdb::Pool pool, int count, bool in_transaction) {
  auto connection = ok(co_await pool.acquire());
  std::optional<xdb::Transaction> transaction;
  if (in_transaction) transaction.emplace(ok(co_await connection.begin()));
  std::int64_t last = 0;
  for (int i = 0; i < count; ++i) {
    // Both a transaction and a bare connection can run queries, so one loop serves both cases. On
    // the bare connection each statement commits by itself.
    const xdb::Queries& target = transaction ? static_cast<const xdb::Queries&>(*transaction) : connection;
    auto row = ok(co_await target.fetch_one(xdb::Statement(kInsertMessage).bind(1).bind("User").bind(kContent)));
    last = ok(lomira_ai_chat::xsql::get_iden<std::int64_t>(row, Messages::Id));
  }
  // Committing uses up the transaction, hence the move. It is awaited inside the flow, so the cost
  // of the commit is part of what is measured.
  if (transaction) ok(co_await std::move(*transaction).commit());
  co_return last;
}

// Arguments: the number of inserts, and whether they share one transaction.
// Committed one by one, each insert waits for the disk to sync.
void BM_SingleRowInserts(benchmark::State& state) {
  // One database serves all iterations, so the table keeps growing: after three iterations of
  // 10,000 it holds 30,000 messages.
  Database database;
  const auto count = static_cast<int>(state.range(0));
  const bool in_transaction = state.range(1) != 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(block_on(database.runtime(), insert_messages(database.pool(), count, in_transaction)));
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.SetLabel(in_transaction ? "in one transaction" : "each committed");
}
// Real time is used because the work happens on the runtime's threads while this one only waits,
// and its processor time would show next to nothing. The committed case gets a tenth of the rows,
// as it syncs for each.
BENCHMARK(BM_SingleRowInserts)->Args({10'000, 1})->Args({1'000, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

// A plain record of standard types, which keeps the typed column access apart from the parsing of
// content that the program's own record involves.
struct Message {
  std::int64_t id = 0, thread_id = 0;
  std::string role, content, provider_message_id;
  bool is_pinned = false;
};

// Fetches all rows first and converts them afterwards, so the whole conversation is held in both
// forms for a moment.
Future<std::vector<Message>> read_messages(xdb::Pool pool) {
  using lomira_ai_chat::xsql::get_iden;
  using lomira_ai_chat::xsql::try_get_iden;
  auto connection = ok(co_await pool.acquire());
  auto rows = ok(co_await connection.fetch_all(xdb::Statement(
      R"(SELECT "id", "thread_id", "role", "content", "is_pinned", "provider_message_id" FROM "messages" )"
      R"(WHERE "thread_id" = ? ORDER BY "id")")
                                                   .bind(1)));
  std::vector<Message> messages;
  messages.reserve(rows.size());
  for (const auto& row : rows) {
    // A failure to read the id, thread, role ends the program, while the other three columns fall
    // back to an empty text or false, which also covers a NULL.
    messages.push_back(Message{
        .id = ok(get_iden<std::int64_t>(row, Messages::Id)),
        .thread_id = ok(get_iden<std::int64_t>(row, Messages::ThreadId)),
        .role = ok(get_iden<std::string>(row, Messages::Role)),
        .content = try_get_iden<std::string>(row, Messages::Content).value_or(""),
        .provider_message_id = try_get_iden<std::string>(row, Messages::ProviderMessageId).value_or(""),
        .is_pinned = try_get_iden<bool>(row, Messages::IsPinned).value_or(false),
    });
  }
  co_return messages;
}

void BM_ReadConversationMessages(benchmark::State& state) {
  Database database;
  // The rows are stored in one transaction before the loop, so neither inserting nor syncing is in
  // the measured time.
  block_on(database.runtime(), insert_messages(database.pool(), 3'000, true));
  for (auto _ : state) {
    const auto messages = block_on(database.runtime(), read_messages(database.pool()));
    // Guards the figure: a read that returned fewer rows would look faster than it is.
    if (messages.size() != 3'000) state.SkipWithError("not every message was read");
    benchmark::DoNotOptimize(messages.data());
  }
  state.SetItemsProcessed(state.iterations() * 3'000);
}
BENCHMARK(BM_ReadConversationMessages)->Unit(benchmark::kMillisecond)->UseRealTime();

// Messages of thread 1 as the program stores them: a text part and a link.
Future<bool> store_messages(xdb::Pool pool, int count) {
  auto connection = ok(co_await pool.acquire());
  auto transaction = ok(co_await connection.begin());
  // Built once and stored for every message, so all rows hold the same two parts.
  const std::optional<ai::api::Content> content = ai::api::content_from_parts(
      {ai::api::Text{"A reply of a few sentences, about the length of an ordinary chat message, with some "
                     "punctuation, a number or two (42) and an ending."},
       ai::api::Link{"https://example.com/article", "The page the user linked, as text."}});
  for (int i = 0; i < count; ++i) {
    // Given the transaction rather than the connection, so all the messages share the one commit
    // below.
    ok(co_await lomira_ai_chat::chat_db::create_message(transaction, 1, ai::api::Role::Assistant, content));
  }
  ok(co_await std::move(transaction).commit());
  co_return true;
}

// The message statement of a conversation's read without its shared limit,
// each row made into a Message record.
Future<std::vector<lomira_ai_chat::xmodels::Message>> read_message_records(xdb::Pool pool) {
  auto connection = ok(co_await pool.acquire());
  auto rows = ok(co_await connection.fetch_all(
      xdb::Statement(R"(SELECT "id", "thread_id", "role", "content", "is_pinned", "provider_message_id" )"
                     R"(FROM "messages" WHERE "messages"."thread_id" IN (?) ORDER BY "thread_id", "id")")
          .bind(1)));
  std::vector<lomira_ai_chat::xmodels::Message> messages;
  messages.reserve(rows.size());
  // The loop variable is a non-const reference so that each row can be moved into the conversion.
  // A row that cannot be converted ends the program.
  for (auto& row : rows) messages.push_back(ok(lomira_ai_chat::xmodels::message_from_row(std::move(row))));
  co_return messages;
}

// Target: 10,000 rows in at most 15 ms.
void BM_ReadMessageRecords(benchmark::State& state) {
  Database database;
  // Stored through the program's own insert, so the content has the form that the conversion to
  // records expects.
  block_on(database.runtime(), store_messages(database.pool(), 10'000));
  for (auto _ : state) {
    const auto messages = block_on(database.runtime(), read_message_records(database.pool()));
    if (messages.size() != 10'000) state.SkipWithError("not every message was read");
    benchmark::DoNotOptimize(messages.data());
  }
  state.SetItemsProcessed(state.iterations() * 10'000);
}
BENCHMARK(BM_ReadMessageRecords)->Unit(benchmark::kMillisecond)->UseRealTime();

// One message's content written `count` times, growing each time until it
// holds about 100 KB of text; each write committed alone, as a reply is.
Future<bool> update_growing_content(xdb::Pool pool, int count) {
  auto connection = ok(co_await pool.acquire());
  const std::optional<ai::api::Content> none;
  // The message starts without content, and its id is kept so that every later write goes to the
  // same row.
  const auto id = ok(co_await lomira_ai_chat::chat_db::create_message(connection, 1, ai::api::Role::Assistant, none));
  const std::string chunk(100, 'w');
  std::string text;
  for (int i = 0; i < count; ++i) {
    // The text is extended but written whole each time: the first write holds 100 bytes, the
    // second 200 and the thousandth 100,000.
    text += chunk;
    const std::optional<ai::api::Content> content = ai::api::Content(xstd::SharedString(text));
    ok(co_await lomira_ai_chat::chat_db::update_message_content(connection, id, content));
  }
  co_return true;
}

void BM_GrowingContentUpdates(benchmark::State& state) {
  Database database;
  for (auto _ : state) {
    // Each iteration creates a new message, so the growth starts again from nothing instead of
    // going on from 100 KB.
    benchmark::DoNotOptimize(block_on(database.runtime(), update_growing_content(database.pool(), 1'000)));
  }
  state.SetItemsProcessed(state.iterations() * 1'000);
  // The sizes from 100 to 100,000 bytes average 50,050, rounded here to 50,000. Only the text is
  // counted.
  state.SetBytesProcessed(state.iterations() * 1'000 * 50'000);  // the mean content written
}
// The count is fixed because one iteration already makes 1,000 separate commits; two give 2,000.
BENCHMARK(BM_GrowingContentUpdates)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

namespace {

// Reads the prompts that are in the database after migration; the benchmark itself adds none. The
// statement sets no order, so nothing may depend on which prompt comes first.
Future<std::vector<lomira_ai_chat::xmodels::Prompt>> read_seeded_prompts(xdb::Pool pool) {
  auto connection = ok(co_await pool.acquire());
  auto rows = ok(co_await connection.fetch_all(xdb::Statement(R"(SELECT "id", "name", "content" FROM "prompts")")));
  std::vector<lomira_ai_chat::xmodels::Prompt> prompts;
  for (auto& row : rows) prompts.push_back(ok(lomira_ai_chat::xmodels::prompt_from_row(std::move(row))));
  co_return prompts;
}

// What a user types into the search field, letter by letter.
const std::vector<std::string> kSearchTexts = {"t", "tr", "tra", "tran", "trans", "transl", "Writer", "code review"};

// One iteration runs all eight texts, so its time is that of the whole set and not of a single
// search. Both callers use it, which keeps their figures comparable.
void search_each_text(benchmark::State& state, const std::vector<lomira_ai_chat::xmodels::Prompt>& prompts) {
  for (auto _ : state) {
    for (const auto& text : kSearchTexts) {
      benchmark::DoNotOptimize(lomira_ai_chat::xmodels::prompts_from_search_text(prompts, text));
    }
  }
  // An item is one prompt looked at for one text: 10,000 prompts and 8 texts make 80,000 items an
  // iteration.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(prompts.size() * kSearchTexts.size()));
  state.SetLabel(std::to_string(prompts.size()) + " prompts, " + std::to_string(kSearchTexts.size()) + " texts");
}

// The library as the database is seeded with it.
void BM_SearchSeededPrompts(benchmark::State& state) {
  Database database;
  // Read once before measuring; the searches work on this vector in memory and do not go back to
  // the database.
  const auto prompts = block_on(database.runtime(), read_seeded_prompts(database.pool()));
  search_each_text(state, prompts);
}
BENCHMARK(BM_SearchSeededPrompts)->Unit(benchmark::kMicrosecond);

// 10,000 names of two to six words drawn from a fixed vocabulary.
void BM_SearchTenThousandNames(benchmark::State& state) {
  const std::vector<std::string> words = {"Act",     "as",       "a",      "Translator", "Writer", "code",
                                          "review",  "English",  "French", "Linux",      "Terminal", "travel",
                                          "Guide",   "story",    "teller", "Python",     "interpreter", "plan"};
  std::vector<lomira_ai_chat::xmodels::Prompt> prompts;
  // A fixed seed gives the same names in every run, so results can be compared between runs.
  std::uint64_t seed = 42;
  for (std::int64_t id = 1; id <= 10'000; ++id) {
    std::string name;
    // A linear congruential step; the unsigned overflow wraps modulo 2^64 and is intended.
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // The top four bits give 0 to 15, and their remainder by 5 is 0 to 4, so a name has two to six
    // words. Top bits of 13 leave 3 and make five words.
    const auto count = 2 + (seed >> 60) % 5;
    for (std::uint64_t i = 0; i < count; ++i) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      if (!name.empty()) name += ' ';
      // Uses the upper bits because the low bits of such a generator repeat after short periods.
      // Words are drawn independently, so a name can contain one twice.
      name += words[(seed >> 33) % words.size()];
    }
    // The content is left empty, so what tells the prompts apart for the search is the name.
    prompts.push_back({.id = id, .name = xstd::SharedString(std::move(name)), .content = xstd::SharedString("")});
  }
  search_each_text(state, prompts);
}
BENCHMARK(BM_SearchTenThousandNames)->Unit(benchmark::kMillisecond);

}  // namespace
