/*
 * Exercises connections on a database file: the values, row counts, errors, transactions and log
 * records that come back. Each test hands a coroutine to a Fixture's run() and does most of its
 * checking on what the coroutine returns. Inside, ok() wraps the steps expected to succeed, while
 * a result whose failure matters is kept and examined. Where one rule must hold for several
 * inputs, a loop goes over them and streams the case into the check, so that a failure names it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "support.h"
#include "xdb/connection.h"
#include "xlog/testing/log_capture.h"

namespace xdb::tests {
namespace {

using ::testing::HasSubstr;

TEST(Connection, BoundValuesComeBackAsTheyWereStoredAndNeverBecomeSql) {
  Fixture f;
  // One value at least for each SQLite storage class: null, integer, real, text and blob. The blob
  // starts with a zero byte, so it would come back empty if it were handled as a C string. The
  // text with DROP TABLE would close the INSERT and run as SQL if it were pasted between quotes
  // instead of bound.
  const std::vector<Value> values = {
      Value(),
      Value(std::numeric_limits<std::int64_t>::min()),
      Value(0.5),
      Value("it's \"quoted\" – ünïcode\nand a line"),
      Value("x'); DROP TABLE t; --"),
      Value(Blob{0, 1, 255}),
  };
  const auto stored = f.run(call_owned([&]() -> Future<std::vector<Value>> {
    auto connection = ok(co_await Connection::open(f.options()));
    // Untyped columns keep each value's storage class as it is bound.
    ok(co_await connection.execute(Statement("CREATE TABLE t (v)")));
    for (const auto& value : values) ok(co_await connection.execute(Statement("INSERT INTO t (v) VALUES (?)").bind(value)));
    std::vector<Value> read;
    // Rowids grow with each insert here, so this order is the order of `values` and the two
    // vectors can be compared position by position.
    for (const auto& row : ok(co_await connection.fetch_all(Statement("SELECT v FROM t ORDER BY rowid")))) {
      read.push_back(row.value(0));
    }
    co_return read;
  }));
  EXPECT_EQ(stored, values);
}

TEST(Connection, ACachedStatementTakesFreshValuesEachTime) {
  // Capacity 0 keeps no statement, so each one is prepared afresh. Capacity 100 has room for all
  // four SQL texts of the loop, and there "SELECT ? + ?" is the one found again in the second and
  // third rounds.
  for (const std::size_t capacity : {0, 1, 100}) {
    Fixture f;
    const auto sums = f.run(call_owned([&]() -> Future<std::vector<std::int64_t>> {
      auto options = f.options();
      options.statement_cache_capacity = capacity;
      auto connection = ok(co_await Connection::open(options));
      std::vector<std::int64_t> read;
      for (std::int64_t i = 0; i < 3; ++i) {
        // Two statements take turns, so a one-statement cache evicts each time.
        read.push_back(co_await count(&connection, fmt::format("SELECT {} + 0", i)));
        // The SQL text stays the same while the first value changes: the last round binds 2 and 10
        // and must give 12. A binding left over from the round before would give 11.
        auto row = ok(co_await connection.fetch_one(Statement("SELECT ? + ?").bind(i).bind(10)));
        // Without an AS, SQLite names the column after the text of its expression.
        read.push_back(ok(row.get<std::int64_t>("? + ?")));
      }
      co_return read;
    }));
    EXPECT_EQ(sums, (std::vector<std::int64_t>{0, 10, 1, 11, 2, 12})) << "capacity " << capacity;
  }
}

TEST(Connection, WritesReportTheirRowsAndReturningRowsComeBack) {
  Fixture f;
  struct Seen {
    ExecResult created, inserted, updated, ddl_after_write;
    std::int64_t returned_id = 0;
    std::size_t optional_rows = 0;
    std::int64_t rows_after = 0;
  };
  const auto seen = f.run(call_owned([&]() -> Future<Seen> {
    auto connection = ok(co_await Connection::open(f.options()));
    Seen s;
    s.created = ok(co_await connection.execute(Statement("CREATE TABLE t (id INTEGER PRIMARY KEY, v)")));
    s.inserted = ok(co_await connection.execute(Statement("INSERT INTO t (v) VALUES (1), (2)")));
    // The two rows before took ids 1 and 2, so this one gets 3.
    auto returned = ok(co_await connection.fetch_one(Statement("INSERT INTO t (v) VALUES (?) RETURNING id").bind(3)));
    s.returned_id = ok(returned.get<std::int64_t>("id"));
    // Only the first returned row is read, yet all three rows are written.
    auto first = ok(co_await connection.fetch_optional(Statement("INSERT INTO t (v) VALUES (4), (5), (6) RETURNING id")));
    s.optional_rows = first ? 1 : 0;
    // The column holds 1 to 6 at this point, so v > 4 matches two rows, 5 and 6.
    s.updated = ok(co_await connection.execute(Statement("UPDATE t SET v = v + 1 WHERE v > ?").bind(4)));
    // SQLite's change counter is set by INSERT, UPDATE and DELETE and left alone by CREATE INDEX.
    // Read without regard to the kind of statement, it would still give the 2 of the UPDATE above;
    // the test expects 0.
    s.ddl_after_write = ok(co_await connection.execute(Statement("CREATE INDEX t_v ON t (v)")));
    s.rows_after = co_await count(&connection, "SELECT count(*) FROM t");
    co_return s;
  }));
  EXPECT_EQ(seen.created.rows_affected, 0u);
  EXPECT_EQ(seen.inserted.rows_affected, 2u);
  EXPECT_EQ(seen.inserted.last_insert_rowid, 2);
  EXPECT_EQ(seen.returned_id, 3);
  EXPECT_EQ(seen.optional_rows, 1u);
  EXPECT_EQ(seen.updated.rows_affected, 2u);
  EXPECT_EQ(seen.ddl_after_write.rows_affected, 0u);
  EXPECT_EQ(seen.rows_after, 6);
}

TEST(Connection, FailuresComeBackAsErrorsWithSqlitesMessage) {
  struct Case {
    const char* label;
    Statement statement;
    const char* message;
  };
  // The messages that end in a code carry SQLite's own text; the others have no SQLite code.
  // SQLite compiles just the first statement of a text, so the second SELECT would go unrun
  // without notice if the text were not refused. A text holding nothing but a comment compiles to
  // no statement at all.
  const Case cases[] = {
      {"syntax", Statement("SELEC 1"), "near \"SELEC\": syntax error (code 1)"},
      {"unknown table", Statement("INSERT INTO missing VALUES (1)"), "no such table: missing (code 1)"},
      {"unbound placeholder", Statement("SELECT ?"), "the statement has 1 placeholders but 0 values are bound"},
      {"extra value", Statement("SELECT 1").bind(2), "the statement has 0 placeholders but 1 values are bound"},
      {"two statements", Statement("SELECT 1; SELECT 2"), "the SQL text holds more than one statement"},
      {"no statement", Statement("  -- nothing"), "the SQL text holds no statement"},
      {"no row", Statement("SELECT 1 WHERE 0"), "no row returned"},
  };
  Fixture f;
  for (const auto& c : cases) {
    const auto error = f.run(call_owned([&]() -> Future<std::string> {
      auto connection = ok(co_await Connection::open(f.options()));
      // fetch_one suits the last case too, where the statement itself runs without trouble and the
      // missing row is the error.
      auto row = co_await connection.fetch_one(c.statement);
      co_return row ? std::string("no error") : row.error().message();
    }));
    EXPECT_EQ(error, c.message) << c.label;
  }
}

// A write outside a transaction commits when it ends. When that commit fails
// after the write has returned its rows, the caller gets the failure, not
// the id of a row that was never stored: here a deferred foreign key, which
// SQLite checks only at the commit.
TEST(Connection, AWriteWhoseCommitFailsAfterItsReturningRowFails) {
  struct Case {
    const char* label;
    // Reducing each outcome to a bool lets calls with different result types share one signature.
    std::function<Future<bool>(const Connection*, Statement)> run;  // whether it succeeded
  };
  const Case cases[] = {
      {"fetch_one", [](const Connection* c, Statement s) -> Future<bool> { co_return (co_await c->fetch_one(std::move(s))).has_value(); }},
      {"fetch_optional", [](const Connection* c, Statement s) -> Future<bool> { co_return (co_await c->fetch_optional(std::move(s))).has_value(); }},
      {"fetch_all", [](const Connection* c, Statement s) -> Future<bool> { co_return (co_await c->fetch_all(std::move(s))).has_value(); }},
      {"execute", [](const Connection* c, Statement s) -> Future<bool> { co_return (co_await c->execute(std::move(s))).has_value(); }},
  };
  for (const auto& c : cases) {
    Fixture f;
    struct Seen {
      // The defaults are values the checks below reject, so a field left unset cannot pass for a
      // good outcome.
      bool succeeded = true;
      std::string error;
      std::int64_t rows_after = -1;
    };
    const auto seen = f.run(call_owned([&]() -> Future<Seen> {
      auto connection = ok(co_await Connection::open(f.options()));
      ok(co_await connection.execute(Statement("CREATE TABLE parent (id INTEGER PRIMARY KEY)")));
      // By default SQLite parses foreign keys but does not enforce them, so the failure expected
      // here also depends on enforcement being on for the connection.
      ok(co_await connection.execute(Statement(
          "CREATE TABLE child (id INTEGER PRIMARY KEY, parent_id INTEGER REFERENCES parent (id) DEFERRABLE INITIALLY DEFERRED)")));
      Seen s;
      // The parent table is empty, so neither 7 nor 8 refers to a row. Two rows are returned so
      // that fetch_one and fetch_optional have what they need before the statement is done; the
      // commit, and with it the failure, comes only when it is run to its end.
      const Statement insert = Statement("INSERT INTO child (parent_id) VALUES (?), (?) RETURNING id").bind(7).bind(8);
      s.succeeded = co_await c.run(&connection, insert);
      // The same statement, failing again, tells the reason: a cached
      // statement that swallowed it once would swallow it every time.
      auto again = co_await connection.fetch_one(insert);
      s.error = again ? "no error" : again.error().message();
      // Both attempts have failed by now, and neither may leave a row behind.
      s.rows_after = co_await count(&connection, "SELECT count(*) FROM child");
      co_return s;
    }));
    EXPECT_FALSE(seen.succeeded) << c.label;
    // This is SQLite's extended code: 787 is 3 * 256 + 19, the foreign key form of constraint
    // error 19.
    EXPECT_EQ(seen.error, "FOREIGN KEY constraint failed (code 787)") << c.label;
    EXPECT_EQ(seen.rows_after, 0) << c.label;
  }
}

// A file that cannot grow fails the write with the reason first and the
// file's path, and keeps what it held.
TEST(Connection, AFullDiskFailsTheWriteSayingSoWithThePath) {
  Fixture f;
  struct Seen {
    std::vector<std::string> chain;
    std::int64_t rows_after = -1;
  };
  const auto seen = f.run(call_owned([&]() -> Future<Seen> {
    auto connection = ok(co_await Connection::open(f.options()));
    ok(co_await connection.execute(Statement("CREATE TABLE t (v TEXT)")));
    ok(co_await connection.execute(Statement("INSERT INTO t (v) VALUES ('kept')")));
    // The disk's end, as the file meets it: no page past the ones it has.
    const std::int64_t pages = co_await count(&connection, "PRAGMA page_count");
    // SQLite keeps this limit per connection and not in the file, so the insert has to go through
    // the same connection to meet it.
    ok(co_await connection.fetch_all(Statement("PRAGMA max_page_count = " + std::to_string(pages))));
    // Even SQLite's largest page, 65536 bytes, cannot hold this text together with its headers.
    // The insert therefore needs new pages, whatever the page size, and the limit denies them.
    auto inserted = co_await connection.fetch_one(
        Statement("INSERT INTO t (v) VALUES (?) RETURNING rowid").bind(std::string(64 * 1024, 'x')));
    Seen s;
    // The whole chain is kept, not just the first message, because the check covers both the
    // readable reason and SQLite's error beneath it, in that order.
    if (!inserted) s.chain.assign(inserted.error().chain().begin(), inserted.error().chain().end());
    s.rows_after = co_await count(&connection, "SELECT count(*) FROM t");
    co_return s;
  }));
  EXPECT_THAT(seen.chain, ::testing::ElementsAre(
                              "The disk is full: nothing more can be stored in \"" + f.file().string() + "\"",
                              "database or disk is full (code 13)"));
  EXPECT_EQ(seen.rows_after, 1);
}

TEST(Connection, ATransactionKeepsItsWritesOnlyWhenCommitted) {
  enum class End { Commit, Rollback, Drop, FailingStatementThenDrop };
  const std::pair<End, std::int64_t> cases[] = {
      {End::Commit, 1}, {End::Rollback, 0}, {End::Drop, 0}, {End::FailingStatementThenDrop, 0}};
  for (const auto& [end, kept] : cases) {
    Fixture f;
    const auto rows = f.run(call_owned([&, end = end]() -> Future<std::int64_t> {
      auto connection = ok(co_await Connection::open(f.options()));
      ok(co_await connection.execute(Statement("CREATE TABLE t (v)")));
      {
        // The inner block ends the handle's life before the second connection looks. In the Drop
        // case nothing but the destructor ends the transaction.
        auto transaction = ok(co_await connection.begin());
        ok(co_await transaction.execute(Statement("INSERT INTO t (v) VALUES (1)")));
        if (end == End::Commit) ok(co_await std::move(transaction).commit());
        if (end == End::Rollback) ok(co_await std::move(transaction).rollback());
        if (end == End::FailingStatementThenDrop) {
          // A missing table fails the statement without ending the transaction, so the first
          // insert is still pending and the drop has to undo it.
          EXPECT_FALSE(co_await transaction.execute(Statement("INSERT INTO missing VALUES (1)")));
        }
      }
      // Another connection sees what was committed; the first one is free
      // for a new transaction.
      auto other = ok(co_await Connection::open(f.options()));
      const auto seen = co_await count(&other, "SELECT count(*) FROM t");
      // A count of 0 does not prove a rollback by itself, as the other connection would not see
      // the rows of an open transaction either. A connection holds one SQLite transaction at a
      // time, so it is this second one that shows the first has ended.
      auto again = ok(co_await connection.begin());
      ok(co_await std::move(again).commit());
      co_return seen;
    }));
    EXPECT_EQ(rows, kept) << static_cast<int>(end);
  }
}

// A coroutine takes its Queries by value; the copy must write where the
// handle it came from writes: inside the caller's transaction.
Future<std::int64_t> insert_through(Queries queries, std::int64_t value) {
  auto inserted = co_await queries.execute(Statement("INSERT INTO t (v) VALUES (?)").bind(value));
  // A failure gives -1, which pulls the sum in the test below away from the expected 2.
  co_return inserted ? static_cast<std::int64_t>(inserted->rows_affected) : -1;
}

TEST(Connection, ACopiedHandleRunsItsStatementsInsideTheTransactionItCameFrom) {
  Fixture f;
  const auto [inside, seen_before_commit, seen_after_rollback] =
      f.run(call_owned([&]() -> Future<std::tuple<std::int64_t, std::int64_t, std::int64_t>> {
        auto connection = ok(co_await Connection::open(f.options()));
        ok(co_await connection.execute(Statement("CREATE TABLE t (v)")));
        auto other = ok(co_await Connection::open(f.options()));
        auto transaction = ok(co_await connection.begin());
        // Only a handle goes to the coroutine; ending the transaction stays with this one, which
        // rolls it back below.
        const auto inserted = co_await insert_through(transaction, 7);
        const auto counted = co_await count(&transaction, "SELECT count(*) FROM t");
        // Counted while the transaction is still open: a row seen here would mean the copy had
        // written and committed outside it.
        const auto before_commit = co_await count(&other, "SELECT count(*) FROM t");
        ok(co_await std::move(transaction).rollback());
        const auto after_rollback = co_await count(&connection, "SELECT count(*) FROM t");
        co_return std::tuple(inserted + counted, before_commit, after_rollback);
      }));
  EXPECT_EQ(inside, 2);  // one row inserted, and seen inside
  EXPECT_EQ(seen_before_commit, 0);
  EXPECT_EQ(seen_after_rollback, 0);
}

TEST(Connection, TheStatementLogShowsTheSqlButNeverTheValues) {
  Fixture f;
  xlog::testing::LogCapture capture;
  f.run(call_owned([&]() -> Future<void> {
    auto connection = ok(co_await Connection::open(f.options()));
    ok(co_await connection.execute(Statement("CREATE TABLE t (v)")));
    ok(co_await connection.execute(Statement("INSERT INTO t (v) VALUES (?)").bind("sk-secret-value")));
  }));
  std::vector<std::string> statements;
  for (const auto& record : capture.records()) {
    // Checked on each captured record, whatever its target, so a value leaking through some other
    // log fails the test as well.
    EXPECT_THAT(record.message, ::testing::Not(HasSubstr("sk-secret-value")));
    if (record.target == "xdb::statement") statements.push_back(record.message);
  }
  // The expected text stops at "elapsed=" because the time that follows differs from run to run.
  EXPECT_THAT(statements, ::testing::Contains(::testing::StartsWith(
                              R"log(statement, sql="INSERT INTO t (v) VALUES (?)", rows_affected=1, rows_returned=0, elapsed=)log")));
}

}  // namespace
}  // namespace xdb::tests
