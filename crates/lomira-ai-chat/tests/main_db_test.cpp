/*
 * Exercises the life of the main database: first opening, migration and seeding, sharing between
 * tasks, failed openings, damage found later, and closing at quit. Tasks may ask MAIN_DB for a
 * connection before init_main_db has run; they wait, and then share either the one pool or the one
 * failure. Failure tests put a broken file or folder in place before the opening, and those that
 * break a file compare its bytes afterwards. Closing tests poll the closing once, let the
 * outstanding work finish, wait for the rest, and then read the file through a connection of their
 * own. Helpers turn rows, log records and error chains into lists of strings so that whole
 * sequences can be compared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/chat_db/migrate.h"
#include "lomira_ai_chat/chat_db/write_lanes.h"
#include "lomira_ai_chat/paths.h"
#include "support.h"
#include "xdb/init.h"
#include "xdb/migrate.h"
#include "xlog/testing/log_capture.h"
#include "xruntime/oneshot.h"
#include "xstd/co_try.h"

namespace lomira_ai_chat::tests {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using chat_db::MAIN_DB;

// A path that cannot be examined gives 0, which fails the comparisons with 0700 and 0600 below.
// The mask keeps only the permission bits and drops the file type.
unsigned mode_of(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 0777;
}

std::vector<std::string> messages_of(const xlog::testing::LogCapture& capture, std::string_view target) {
  std::vector<std::string> messages;
  for (const auto& record : capture.records()) {
    // Targets must match exactly, so asking for xdb::init does not also collect the messages of
    // lomira_ai_chat::xdb::init.
    if (record.target == target) messages.push_back(record.message);
  }
  return messages;
}

// Every row of `sql` as text, columns joined by " | ", NULL as "NULL".
Future<std::vector<std::string>> dump(const xdb::Queries* queries, std::string sql) {
  std::vector<std::string> lines;
  for (const auto& row : ok(co_await queries->fetch_all(xdb::Statement(std::move(sql))))) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      const auto& value = row.value(i);
      if (i > 0) line += " | ";
      // SQLite types each value rather than each column, so the text form is chosen per value and
      // two rows may take different branches for one column.
      switch (value.storage_class()) {
        case xdb::StorageClass::Null: line += "NULL"; break;
        case xdb::StorageClass::Integer: line += std::to_string(value.integer()); break;
        case xdb::StorageClass::Real: line += std::to_string(value.real()); break;
        case xdb::StorageClass::Text: line += value.text(); break;
        // Only the size of a blob is shown; three bytes of any content give the text 3 bytes.
        case xdb::StorageClass::Blob: line += std::to_string(value.blob().size()) + " bytes"; break;
      }
    }
    lines.push_back(std::move(line));
  }
  co_return lines;
}

// The schema of a migrated database, as SQLite stores it.
const std::vector<std::string> kSchema = {
    R"sql(table | _xdb_migrations | _xdb_migrations | CREATE TABLE _xdb_migrations ( version BIGINT PRIMARY KEY, description TEXT NOT NULL, installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, success BOOLEAN NOT NULL, checksum BLOB NOT NULL, execution_time BIGINT NOT NULL ))sql",
    R"sql(table | conversations | conversations | CREATE TABLE "conversations" ( "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT, "name" varchar, "provider_id" varchar, "updated_at" datetime_text DEFAULT CURRENT_TIMESTAMP, "created_at" datetime_text DEFAULT CURRENT_TIMESTAMP , "is_pinned" boolean, "is_temporary" boolean, "is_web_search_enabled" boolean))sql",
    R"sql(index | conversations_is_temporary_idx | conversations | CREATE INDEX "conversations_is_temporary_idx" ON "conversations" ("is_temporary"))sql",
    R"sql(table | messages | messages | CREATE TABLE "messages" ( "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT, "thread_id" integer NOT NULL, "role" varchar NOT NULL, "content" varchar, "updated_at" datetime_text DEFAULT CURRENT_TIMESTAMP, "created_at" datetime_text DEFAULT CURRENT_TIMESTAMP, "is_pinned" boolean, "provider_message_id" boolean, FOREIGN KEY ("thread_id") REFERENCES "threads" ("id") ON DELETE CASCADE ON UPDATE CASCADE ))sql",
    R"sql(index | messages_thread_id_idx | messages | CREATE INDEX "messages_thread_id_idx" ON "messages" ("thread_id"))sql",
    R"sql(table | prompts | prompts | CREATE TABLE "prompts" ( "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT, "name" varchar, "content" varchar, "updated_at" datetime_text DEFAULT CURRENT_TIMESTAMP, "created_at" datetime_text DEFAULT CURRENT_TIMESTAMP ))sql",
    R"sql(table | reply_marks | reply_marks | CREATE TABLE "reply_marks" ( "message_id" integer NOT NULL PRIMARY KEY, "run" integer NOT NULL, "reply" integer NOT NULL, FOREIGN KEY ("message_id") REFERENCES "messages" ("id") ON DELETE CASCADE ))sql",
    R"sql(index | sqlite_autoindex__xdb_migrations_1 | _xdb_migrations | NULL)sql",
    R"sql(table | sqlite_sequence | sqlite_sequence | CREATE TABLE sqlite_sequence(name,seq))sql",
    R"sql(table | threads | threads | CREATE TABLE "threads" ( "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT, "conversation_id" integer NOT NULL, "provider_id" varchar, "model_id" varchar, "updated_at" datetime_text DEFAULT CURRENT_TIMESTAMP, "created_at" datetime_text DEFAULT CURRENT_TIMESTAMP, "message_context_limit" integer, "output_token_limit" integer, "temperature" double, "presence_penalty" double, "frequency_penalty" double, "top_p" double, "top_k" integer, "system_prompt" varchar, "reasoning_effort" varchar, FOREIGN KEY ("conversation_id") REFERENCES "conversations" ("id") ON DELETE CASCADE ON UPDATE CASCADE ))sql",
    R"sql(index | threads_conversation_id_idx | threads | CREATE INDEX "threads_conversation_id_idx" ON "threads" ("conversation_id"))sql",
};

// What one coroutine reads from the new database, carried out of it so that the assertions,
// including the ASSERT macros that return, can run in the test body.
struct FirstOpen {
  std::string journal_mode;
  std::vector<std::string> schema;
  std::vector<std::string> recorded;  // version | success | execution_time >= 0
  std::vector<std::string> prompts;   // name | content, in id order
  std::int64_t first_id = 0, last_id = 0;
};

TEST(MainDb, TheFirstOpeningCreatesMigratesAndSeedsAPrivateDatabase) {
  Fixture f;
  // The capture has to exist before the opening starts, or the messages checked at the end would
  // be missed.
  xlog::testing::LogCapture capture;
  f.init_main_db();
  const auto opened = f.run(call_owned([]() -> Future<FirstOpen> {
    auto connection = ok(co_await MAIN_DB.acquire());
    FirstOpen seen;
    seen.journal_mode = (co_await dump(&connection, "PRAGMA journal_mode")).at(0);
    seen.schema = co_await dump(&connection, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
    // The time a migration took differs from run to run, so the query reduces it to whether it is
    // at least 0. A good row for version 3 reads 3 | 1 | 1.
    seen.recorded = co_await dump(
        &connection, "SELECT version, success, execution_time >= 0 FROM _xdb_migrations ORDER BY version");
    seen.prompts = co_await dump(&connection, "SELECT name, content FROM prompts ORDER BY id");
    seen.first_id = co_await count(&connection, "SELECT min(id) FROM prompts");
    seen.last_id = co_await count(&connection, "SELECT max(id) FROM prompts");
    co_return seen;
  }));

  EXPECT_EQ(opened.journal_mode, "wal");
  // The comparison is on the exact SQL text SQLite keeps, so a change in a migration's spacing or
  // column order shows here as well as a change of meaning.
  EXPECT_EQ(opened.schema, kSchema);
  ASSERT_EQ(opened.recorded.size(), 23u);
  for (std::size_t version = 0; version < 22; ++version) {
    EXPECT_EQ(opened.recorded[version], std::to_string(version) + " | 1 | 1");
  }

  // Every seed comes back exactly as written in the data file: quotes,
  // braces, non-ASCII characters and the line break included.
  std::ifstream data(LOMIRA_PROMPTS_JSON);
  std::vector<std::string> expected;
  // The expected lines follow the order of the data file while the rows are read by id, so this
  // also checks that seeding keeps the file's order. Parsing throws if the file cannot be read.
  for (const auto& prompt : nlohmann::json::parse(data)) {
    expected.push_back(prompt["name"].get<std::string>() + " | " + prompt["content"].get<std::string>());
  }
  EXPECT_EQ(opened.prompts, expected);
  ASSERT_EQ(opened.prompts.size(), 218u);
  EXPECT_THAT(opened.prompts.front(), ::testing::StartsWith("Ethereum Developer | "));
  EXPECT_THAT(opened.prompts.back(), ::testing::StartsWith("Explainer with Analogies | "));
  EXPECT_THAT(opened.prompts, ::testing::Contains(::testing::StartsWith("Children's Book Creator | ")));
  // With 218 rows, a lowest id of 1 and a highest of 218 mean the ids have no gaps.
  EXPECT_EQ(opened.first_id, 1);
  EXPECT_EQ(opened.last_id, 218);

  const auto db_path = f.home.app_dir() / "db" / "main.sqlite";
  // The whole sequence is compared, so an extra message or a changed order fails too.
  EXPECT_THAT(messages_of(capture, "xdb::init"),
              ElementsAre("xdb::init", "db is being created: db_path=" + db_path.string(), "db is created successfully"));
  EXPECT_THAT(messages_of(capture, "lomira_ai_chat::xdb::init"), ElementsAre("init main db", "main db migrated"));
  // Folders are open to their owner alone, and the database file can be read and written by its
  // owner alone.
  EXPECT_EQ(mode_of(f.home.app_dir()), 0700u);
  EXPECT_EQ(mode_of(f.home.app_dir() / "db"), 0700u);
  EXPECT_EQ(mode_of(db_path), 0600u);
}

// Takes its own connection, so when started before the opening it waits for it and then counts the
// seeds through the shared pool.
Future<std::int64_t> count_prompts() {
  auto connection = ok(co_await MAIN_DB.acquire());
  co_return co_await count(&connection, "SELECT count(*) FROM prompts");
}

TEST(MainDb, TasksThatStartBeforeTheOpeningShareItsOnePool) {
  Fixture f;
  xlog::testing::LogCapture capture;
  std::vector<xruntime::JoinHandle<std::int64_t>> early;
  // Each of these starts before init_main_db is called, so none can rely on finding a pool already
  // there.
  for (int i = 0; i < 8; ++i) early.push_back(f.spawn(count_prompts()));
  f.init_main_db();
  f.init_main_db();  // a second call opens nothing
  for (auto& task : early) EXPECT_EQ(f.finish(std::move(task)), 218);
  // Seeing each message once, after two calls and eight waiting tasks, is what shows that there
  // was a single opening.
  EXPECT_THAT(messages_of(capture, "lomira_ai_chat::xdb::init"), ElementsAre("init main db", "main db migrated"));
  EXPECT_THAT(messages_of(capture, "xdb::init"), ::testing::Contains(HasSubstr("db is being created")).Times(1));
}

// Reads in binary mode so that nothing is translated. A file that cannot be opened gives an empty
// string.
std::string bytes_of(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Copies the messages from the outermost to the innermost cause, so the strings outlive the error.
std::vector<std::string> chain_of(const xstd::Error& error) { return {error.chain().begin(), error.chain().end()}; }

// A migrated database at MAIN_DB_PATH holding a thread of 2,000 messages,
// closed; where the messages table's root page starts in the file.
Future<std::int64_t> store_long_thread() {
  // Opens a separate pool on the same path, which leaves MAIN_DB unopened for the test that calls
  // this.
  auto pool = ok(co_await xdb::init(ok(MAIN_DB_PATH())));
  ok(co_await chat_db::migrate(ok(co_await pool.acquire())));
  std::int64_t root_offset = 0;
  {
    // The connection lives in an inner block so that it is given back before the pool is closed
    // below.
    auto connection = ok(co_await pool.acquire());
    ok(co_await connection.execute(xdb::Statement(R"(INSERT INTO "conversations" ("name") VALUES ('long'))")));
    // The database is new, so the conversation inserted just before has id 1, and this thread gets
    // id 1 in its own table.
    ok(co_await connection.execute(xdb::Statement(R"(INSERT INTO "threads" ("conversation_id") VALUES (1))")));
    // The recursive query counts from 1 to 2000 and inserts one message for each number, so a
    // single statement makes the table span many pages.
    ok(co_await connection.execute(xdb::Statement(
        R"(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) )"
        R"(INSERT INTO "messages" ("thread_id", "role", "content") )"
        R"(SELECT 1, 'User', printf('"message %d, long enough to fill the pages"', i) FROM n)")));
    const std::int64_t root = co_await count(&connection, "SELECT rootpage FROM sqlite_master WHERE name = 'messages'");
    // SQLite numbers pages from 1, so page n starts at (n - 1) times the page size. With 4096-byte
    // pages, a root page of 5 starts at byte 16384.
    root_offset = (root - 1) * co_await count(&connection, "PRAGMA page_size");
    // Every page into the database file now: the pool's other connections may
    // close after this one, and whatever stayed in the write-ahead log would
    // be read from there, past the damage a test writes into the file.
    ok(co_await connection.fetch_all(xdb::Statement("PRAGMA wal_checkpoint(TRUNCATE)")));
  }
  co_await pool.close();
  co_return root_offset;
}

// Gives the error chain as strings, or the single word acquired when a connection was obtained, so
// an unexpected success shows up as a mismatch instead of a crash.
Future<std::vector<std::string>> failure_of_acquire() {
  auto connection = co_await MAIN_DB.acquire();
  if (connection) co_return std::vector<std::string>{"acquired"};
  const auto chain = connection.error().chain();
  co_return std::vector<std::string>(chain.begin(), chain.end());
}

// Completes only if the runtime can still poll a task and fire its timer, which is what the check
// on waiting tasks relies on.
Future<void> tick(xruntime::Handle runtime) { co_await runtime.sleep(std::chrono::milliseconds(1)); }

// Starts more waiters than the runtime has workers, checks that a runtime
// timer still fires (none of them holds a worker), then starts the opening:
// each waiter fails with `expected`, and quitting does not wait.
void expect_a_failed_opening_to_fail_every_waiter(
    Fixture& f, const ::testing::Matcher<std::vector<std::string>>& expected) {
  std::vector<xruntime::JoinHandle<std::vector<std::string>>> waiting;
  // The waiters must be started before init_main_db, so that they wait for an opening whose
  // outcome is not yet known.
  for (int i = 0; i < 8; ++i) waiting.push_back(f.spawn(failure_of_acquire()));
  const auto runtime = f.app.update([](zuda::App& a) { return a.global<xruntime::Runtime>().handle(); });
  // If the waiting tasks blocked the worker threads, this would not finish.
  f.run(tick(runtime));

  f.init_main_db();
  for (auto& task : waiting) EXPECT_THAT(f.finish(std::move(task)), expected);
  // A task that asks after the failure gets the same chain as those that waited, so the outcome of
  // the opening is kept.
  EXPECT_THAT(f.run(failure_of_acquire()), expected);
  // What creating a conversation shows instead of its own failure.
  EXPECT_THAT(MAIN_DB.trouble(), ::testing::Optional(HasSubstr(" cannot be ")));
  // Closing has to finish even though no pool was ever opened.
  f.app.wait(chat_db::close_main_db());
}

TEST(MainDb, AFileThatIsNoDatabaseFailsEveryWaitingTaskWithoutHoldingTheRuntimeAndIsLeftAsItIs) {
  Fixture f;
  const auto path = ok(MAIN_DB_PATH());
  const std::string text = "no database here, only a long enough line of plain text";
  // The temporary stream is destroyed at the end of this statement, so the text is written out and
  // the file closed before the opening looks at it.
  std::ofstream(path) << text;
  // The chain runs from the sentence meant for the user, through the step that failed, to SQLite's
  // own error with code 26.
  expect_a_failed_opening_to_fail_every_waiter(
      f, ElementsAre("The file is not a database: the database \"" + path.string() + "\" cannot be opened",
                     "db should be connected before the app can start", HasSubstr("is damaged"),
                     "file is not a database (code 26)"));
  EXPECT_EQ(bytes_of(path), text);
}

TEST(MainDb, ATruncatedFileFailsTheOpeningAsDamagedAndIsLeftAsItIs) {
  Fixture f;
  const auto path = ok(MAIN_DB_PATH());
  // A complete database is stored first, so that the cut below is the only thing wrong with the
  // file.
  f.run(store_long_thread());
  // The schema's page and the next: the tables' pages are gone.
  std::filesystem::resize_file(path, 8192);
  // Taken after the cut, so the comparison at the end shows whether the opening itself changed the
  // file.
  const std::string truncated = bytes_of(path);
  // Only the sentence meant for the user is required; the causes beneath it are left open, unlike
  // in the test above.
  expect_a_failed_opening_to_fail_every_waiter(
      f, ::testing::Contains("The file is damaged: the database \"" + path.string() + "\" cannot be opened"));
  EXPECT_EQ(bytes_of(path), truncated);
}

TEST(MainDb, ADatabaseFolderThatCannotBeCreatedFailsEveryWaitingTask) {
  Fixture f;
  std::filesystem::create_directories(f.home.app_dir());
  // A plain file takes the name the folder needs, so creating the folder fails with Not a
  // directory, error 20, which must appear both in the first sentence and as the last cause.
  std::ofstream(f.home.app_dir() / "db") << "a file where the database folder should be";
  expect_a_failed_opening_to_fail_every_waiter(
      f, ElementsAre("The database folder cannot be created: Not a directory (os error 20), path=" +
                         (f.home.app_dir() / "db").string(),
                     "db dir should be created", ::testing::StartsWith("Not a directory (os error 20)")));
}

TEST(MainDb, QuittingBeforeAnyOpeningReturnsAtOnce) {
  Fixture f;
  // One poll, and no time to wait for anything.
  const auto closing = f.app.background.block_with_timeout(std::chrono::nanoseconds(1), chat_db::close_main_db());
  EXPECT_TRUE(closing.has_value()) << "closing waited for something with nothing open";
}

// SQLite enforces foreign keys per connection, so a setting made on just the first connection
// would leave the others deleting without cascading. The test therefore repeats the same steps on
// three connections.
TEST(MainDb, DeletingAConversationCascadesOnEveryConnection) {
  Fixture f;
  f.init_main_db();
  const auto left = f.run(call_owned([]() -> Future<std::vector<std::int64_t>> {
    // Connections held at once are opened one after another; the last is new.
    std::vector<xdb::Connection> held;
    // Keeping each connection in the vector stops the pool from handing the same one out again.
    for (int i = 0; i < 3; ++i) held.push_back(ok(co_await MAIN_DB.acquire()));
    std::vector<std::int64_t> counts;
    for (std::int64_t conversation = 1; conversation <= 3; ++conversation) {
      // The counter picks connection 0, 1 or 2; the row ids come from RETURNING, so the steps do
      // not depend on what the earlier rounds inserted.
      const auto& connection = held[static_cast<std::size_t>(conversation - 1)];
      auto id = ok(co_await connection.fetch_one(
          xdb::Statement(R"(INSERT INTO "conversations" ("name") VALUES (?) RETURNING "id")").bind("talk")));
      auto thread = ok(co_await connection.fetch_one(
          xdb::Statement(R"(INSERT INTO "threads" ("conversation_id") VALUES (?) RETURNING "id")")
              .bind(ok(id.get<std::int64_t>("id")))));
      ok(co_await connection.execute(
          xdb::Statement(R"(INSERT INTO "messages" ("thread_id", "role") VALUES (?, 'User'))")
              .bind(ok(thread.get<std::int64_t>("id")))));
      // Only the conversation is deleted. Its thread goes through the thread's foreign key, and
      // the message through its foreign key to the thread.
      ok(co_await connection.execute(
          xdb::Statement(R"(DELETE FROM "conversations" WHERE "conversations"."id" = ?)").bind(ok(id.get<std::int64_t>("id")))));
      counts.push_back(co_await count(&connection, R"(SELECT count(*) FROM "threads")"));
      counts.push_back(co_await count(&connection, R"(SELECT count(*) FROM "messages")"));
    }
    co_return counts;
  }));
  // Three connections with two counts each give six zeros. The counts cover whole tables, so a row
  // left by an earlier round would show in the later ones too.
  EXPECT_EQ(left, std::vector<std::int64_t>(6, 0));
}

TEST(MainDb, ClosingServesWhatWasAskedAndRefusesWhatComesAfter) {
  Fixture f;
  f.init_main_db();
  // Counting the prompts also makes sure the opening has finished before the closing starts.
  EXPECT_EQ(f.run(count_prompts()), 218);
  // A reply's last write, still in its transaction when quitting starts.
  auto in_flight = f.run(call_owned([]() -> Future<xdb::Transaction> {
    auto transaction = ok(co_await MAIN_DB.begin());
    ok(co_await transaction.execute(
        xdb::Statement(R"(INSERT INTO "conversations" ("name") VALUES (?))").bind("last words")));
    co_return transaction;
  }));

  // One poll starts the closing, which then waits for the transaction.
  auto closing = f.app.background.block_with_timeout(std::chrono::nanoseconds(1), chat_db::close_main_db());
  ASSERT_FALSE(closing.has_value()) << "closing should wait for the transaction";
  // The pool already refuses new requests while it still waits for the open transaction.
  EXPECT_THAT(f.run(failure_of_acquire()), ElementsAre("the database pool is closed"));

  f.run(call_owned([&]() -> Future<void> { ok(co_await std::move(in_flight).commit()); }));
  // Waits on the same future that was polled once above, now that the commit has given the
  // connection back.
  f.app.wait(std::move(closing).error());

  // MAIN_DB is closed by now, so the file is opened directly to see what was really stored.
  const auto stored = f.run(call_owned([]() -> Future<std::vector<std::string>> {
    const xdb::ConnectOptions options{.path = ok(MAIN_DB_PATH())};
    auto connection = ok(co_await xdb::Connection::open(options));
    co_return co_await dump(&connection, R"(SELECT "name" FROM "conversations")");
  }));
  EXPECT_THAT(stored, ElementsAre("last words"));
}

// Error chains of a read and of a write after it, then a count taken from a table that was not
// damaged.
struct AfterDamage {
  std::vector<std::string> read, write;
  std::int64_t conversations = 0;
};

TEST(MainDb, AFileFoundDamagedIsStillReadButNothingMoreIsWrittenToIt) {
  Fixture f;
  const auto path = ok(MAIN_DB_PATH());
  const std::int64_t root = f.run(store_long_thread());
  {
    // Opening for both reading and writing keeps the content; opening for writing alone would
    // empty the file.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(root);
    // Overwrites 512 bytes from the start of the messages table's root page, which includes that
    // page's header. The rest of the file stays as it was.
    const std::string garbage(512, '\xA5');
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
  }
  // Taken before the opening and after the damage, so the last check covers opening, reading, the
  // refused write and closing.
  const std::string damaged = bytes_of(path);

  f.init_main_db();
  const auto seen = f.run(call_owned([]() -> Future<AfterDamage> {
    // The opening succeeds although the file is damaged; the damage comes to light only when the
    // messages are read.
    auto connection = ok(co_await MAIN_DB.acquire());
    AfterDamage after;
    // This read has to come before the write, since it is what finds the damage that makes the
    // write be refused.
    auto read = co_await connection.fetch_all(xdb::Statement(R"(SELECT "content" FROM "messages" WHERE "thread_id" = 1)"));
    after.read = chain_of(read.error());
    // What a send stores first.
    auto write = co_await connection.execute(
        xdb::Statement(R"(INSERT INTO "messages" ("thread_id", "role") VALUES (1, 'User'))"));
    after.write = chain_of(write.error());
    after.conversations = co_await count(&connection, R"(SELECT count(*) FROM "conversations")");
    co_return after;
  }));

  const std::string refusal = "The database is damaged, so nothing more is written to it: \"" + path.string() + "\"";
  EXPECT_THAT(seen.read, ElementsAre(refusal, ::testing::StartsWith("database disk image is malformed")));
  // The chain holds the refusal alone, with no SQLite error beneath it, while the read above still
  // carries its cause.
  EXPECT_THAT(seen.write, ElementsAre(refusal));
  EXPECT_EQ(seen.conversations, 1) << "what is intact still reads";
  // What creating a conversation shows instead of its own failure.
  EXPECT_THAT(MAIN_DB.trouble(), ::testing::Optional(::testing::StartsWith(refusal + ". What can still be read is shown")));
  f.app.wait(chat_db::close_main_db());
  EXPECT_EQ(bytes_of(path), damaged) << "the file is left as it was found";
}

using LaneGate = xruntime::Oneshot<bool>;

// A lane's write: a conversation named `name`, inserted once `gate` (if any)
// opens, on a connection taken before.
Future<xstd::Result<void>> insert_named(std::string name, std::optional<LaneGate::Receiver> gate) {
  // The connection is taken before the wait, so a write held at the gate already has one when the
  // closing starts.
  auto connection = co_await MAIN_DB.acquire();
  XCO_TRY(connection);
  // Only the arrival of the signal matters here; the value sent is not looked at.
  if (gate) co_await *gate;
  auto inserted = co_await connection->execute(
      xdb::Statement(R"(INSERT INTO "conversations" ("name") VALUES (?))").bind(std::move(name)));
  XCO_TRY(inserted);
  co_return xstd::Result<void>();
}

TEST(MainDb, ClosingWaitsForTheWritesAlreadyInTheLanes) {
  Fixture f;
  f.init_main_db();
  // Waits for the opening to finish, so that the closing below has only the lanes to wait for.
  EXPECT_EQ(f.run(count_prompts()), 218);
  const chat_db::WriteLanes lanes(f.app.update([](zuda::App& app) { return app.global<xruntime::Runtime>().handle(); }));
  // A reply's writes at quit: one running, the last still queued behind it.
  auto opened = LaneGate::open();
  // The test keeps the sending end, so the first write cannot finish until the test lets it.
  LaneGate::Sender gate = std::move(opened.first);
  // Both writes use this key, which puts them in the same lane, one behind the other.
  const chat_db::WriteKey key{chat_db::WriteSubject::Message, 1};
  // The lambda is mutable because calling it moves the receiver out of its capture and into the
  // write.
  lanes.submit(key, [waiting = std::optional(std::move(opened.second))]() mutable {
    return insert_named("running", std::move(waiting));
  });
  // This write asks for its connection when its turn comes, after the closing has started. The
  // pool must therefore stay open to the lanes until they are empty.
  lanes.submit(key, [] { return insert_named("queued", std::nullopt); });

  auto closing = f.app.background.block_with_timeout(std::chrono::nanoseconds(1), chat_db::close_main_db());
  ASSERT_FALSE(closing.has_value()) << "closing should wait for the lanes";
  // Sent only after the closing was seen to wait, so both inserts are finished during the closing
  // and not before it.
  std::move(gate).send(true);
  f.app.wait(std::move(closing).error());

  const auto stored = f.run(call_owned([]() -> Future<std::vector<std::string>> {
    const xdb::ConnectOptions options{.path = ok(MAIN_DB_PATH())};
    auto connection = ok(co_await xdb::Connection::open(options));
    co_return co_await dump(&connection, R"(SELECT "name" FROM "conversations" ORDER BY "id")");
  }));
  // Ids follow insertion order, so this checks that both writes were stored and that the queued
  // one came second.
  EXPECT_THAT(stored, ElementsAre("running", "queued"));
}

}  // namespace
}  // namespace lomira_ai_chat::tests
