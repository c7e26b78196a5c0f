/*
 * Runs a short list of migrations against a file and compares the outcome with the table
 * _xdb_migrations, where the runner records what it applied. run_migrations does the work for all
 * the tests: it can first alter the file with one SQL statement, then migrates, then reads back
 * the records and the rows of table a. Calling it twice on one fixture shows how the runner treats
 * a file it has met before.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support.h"
#include "xdb/migrate.h"
#include "xdb/migration.h"

namespace xdb::tests {
namespace {

// Version 2 depends on version 0, and its insert is not repeatable without trace: the number of
// rows in a tells how often it ran.
std::vector<Migration> migrations() {
  return {
      migration(0, "Create a", "CREATE TABLE a (x)"),
      migration(1, "Create b", "CREATE TABLE b (y)"),
      migration(2, "Fill a", "INSERT INTO a (x) VALUES (1)"),
  };
}

// One row of the runner's record.
struct Record {
  std::int64_t version;
  std::string description;
  bool success;
  Blob checksum;
  std::int64_t execution_time;
  // Compares the execution time too, so a migration that ran and was recorded again would very
  // likely differ from its first record.
  friend bool operator==(const Record&, const Record&) = default;
};

struct Outcome {
  std::optional<std::string> error;  // the root cause
  // The outermost message, set only when it is not the root cause itself.
  std::optional<std::string> context;
  std::vector<Record> records;
  std::int64_t rows_in_a = -1;  // -1: no table a
};

// Migrates the file after running `tamper` on it, and reports what is there.
Outcome run_migrations(Fixture& f, std::vector<Migration> list, std::string tamper = "") {
  return f.run(call_owned([&f, list = std::move(list), tamper = std::move(tamper)]() -> Future<Outcome> {
    auto pool = ok(co_await Pool::connect(f.options(), PoolOptions()));
    if (!tamper.empty()) {
      // This connection goes back at the end of the block, before the migration asks for one.
      auto connection = ok(co_await pool.acquire());
      ok(co_await connection.execute(Statement(tamper)));
    }
    Outcome outcome;
    // The error is kept as a value, because the records are read after a failed run as well.
    auto migrated = co_await migrate(list, ok(co_await pool.acquire()));
    if (!migrated) {
      outcome.error = migrated.error().root_cause();
      // A chain of one link has the same message as outermost and as root cause, so there is no
      // context to report.
      if (migrated.error().chain().size() > 1) outcome.context = migrated.error().message();
    }
    auto connection = ok(co_await pool.acquire());
    // Needs the table of records to exist, so it only suits runs that got as far as creating it.
    for (const auto& row : ok(co_await connection.fetch_all(Statement(
             "SELECT version, description, success, checksum, execution_time FROM _xdb_migrations ORDER BY version")))) {
      outcome.records.push_back(Record{ok(row.get<std::int64_t>("version")), ok(row.get<std::string>("description")),
                                       ok(row.get<bool>("success")), ok(row.get<Blob>("checksum")),
                                       ok(row.get<std::int64_t>("execution_time"))});
    }
    // Looked up first, because counting the rows of a missing table would be an error; without the
    // table, rows_in_a stays -1.
    auto table = ok(co_await connection.fetch_optional(Statement("SELECT name FROM sqlite_master WHERE name = 'a'")));
    if (table) outcome.rows_in_a = co_await count(&connection, "SELECT count(*) FROM a");
    co_return outcome;
  }));
}

TEST(Migrate, AppliesWhatIsNotRecordedOnceAndRecordsIt) {
  Fixture f;
  const auto first = run_migrations(f, migrations());
  ASSERT_FALSE(first.error) << *first.error;
  // A fresh list, since the first one was moved into the run.
  const auto list = migrations();
  ASSERT_EQ(first.records.size(), list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& listed = list[i];
    const auto& record = first.records[i];
    EXPECT_EQ(record.version, listed.version);
    EXPECT_EQ(record.description, listed.description);
    EXPECT_TRUE(record.success);
    EXPECT_EQ(record.checksum, Blob(listed.checksum.begin(), listed.checksum.end()));
    EXPECT_GE(record.execution_time, 0);
  }
  EXPECT_EQ(first.rows_in_a, 1);

  // Nothing runs again, even after its effect was undone.
  const auto second = run_migrations(f, migrations(), "DELETE FROM a");
  EXPECT_FALSE(second.error);
  EXPECT_EQ(second.records, first.records);
  // Had version 2 run again after the delete, there would be one row.
  EXPECT_EQ(second.rows_in_a, 0);
}

TEST(Migrate, RefusesARecordThatDisagreesWithTheList) {
  struct Case {
    const char* label;
    std::string tamper;
    std::vector<Migration> list;
    const char* error;
  };
  auto changed = migrations();
  // Same version and description, with one more space in the SQL: only the checksum can tell the
  // two apart.
  changed[1] = migration(1, "Create b", "CREATE TABLE b  (y)");
  auto shorter = migrations();
  shorter.pop_back();
  const Case cases[] = {
      {"unfinished", "UPDATE _xdb_migrations SET success = false WHERE version = 1", migrations(),
       "migration 1 is partially applied: repair the database and remove its row from _xdb_migrations"},
      {"recorded beyond the list",
       "INSERT INTO _xdb_migrations VALUES (3, 'Later', CURRENT_TIMESTAMP, TRUE, x'00', 0)", migrations(),
       "migration 3 was applied but is missing from the program's migrations"},
      {"dropped from the list", "", shorter, "migration 2 was applied but is missing from the program's migrations"},
      {"one space more", "", changed, "migration 1 was applied but has been modified since"},
  };
  for (const auto& c : cases) {
    Fixture f;
    // Each case starts from a new file with versions 0 to 2 recorded; the altered record or list
    // comes into play in the second run.
    ASSERT_FALSE(run_migrations(f, migrations()).error);
    const auto outcome = run_migrations(f, c.list, c.tamper);
    // An empty optional is unequal to any text, so a run that wrongly succeeds fails here too.
    EXPECT_EQ(outcome.error, c.error) << c.label;
  }
}

TEST(Migrate, AFailingStatementKeepsWhatCameBeforeAndRecordsNothingOfItsOwn) {
  Fixture f;
  auto list = migrations();
  list[1] = migration(1, "Create a again", "CREATE TABLE a (x)");
  const auto outcome = run_migrations(f, list);
  EXPECT_EQ(outcome.context, "while applying migration 1");
  EXPECT_EQ(outcome.error, "table a already exists (code 1)");
  ASSERT_EQ(outcome.records.size(), 1u);
  EXPECT_EQ(outcome.records[0].version, 0);
  // The value 0 says two things: version 0 did create the table, as it is not -1, and version 2
  // was not tried after the failure, as it is not 1.
  EXPECT_EQ(outcome.rows_in_a, 0);
}

}  // namespace
}  // namespace xdb::tests
