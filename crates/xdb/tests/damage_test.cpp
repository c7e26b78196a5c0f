/*
 * Ruins single pages of a real SQLite file, or puts plain text in its place, and checks both what
 * connections and pools report and that the bytes on disk stay the same. A file is built with
 * store_two_tables, closed, spoiled with overwrite_page and opened again; bytes_of takes a copy
 * before that opening, to be compared at the end. The coroutines carry their results out as plain
 * values, and the expectations run in the test body once the coroutine has ended. What has been
 * found out about a file is looked up by its path with damage_of, apart from any connection.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support.h"
#include "xdb/connection.h"
#include "xdb/damage.h"
#include "xdb/pool.h"

namespace xdb::tests {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

std::string bytes_of(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A file with two tables, "damaged" spread over many pages; the page number
// of its root.
Future<std::int64_t> store_two_tables(ConnectOptions options) {
  auto connection = ok(co_await Connection::open(std::move(options)));
  ok(co_await connection.execute(Statement("CREATE TABLE damaged (v TEXT)")));
  ok(co_await connection.execute(Statement("CREATE TABLE intact (v TEXT)")));
  ok(co_await connection.execute(Statement("INSERT INTO intact (v) VALUES ('kept')")));
  // The recursion stops at 2000, because the row with i = 2000 fails i < 2000 and adds no further
  // one. At about 40 bytes of text a row this makes some 80,000 bytes, near 20 pages of 4096, so a
  // page ten past the root still belongs to this table.
  ok(co_await connection.execute(Statement(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
      "INSERT INTO damaged (v) SELECT printf('row %d of a table that spans many pages', i) FROM n")));
  const std::int64_t root = co_await count(&connection, "SELECT rootpage FROM sqlite_master WHERE name = 'damaged'");
  // Closed before the page number is handed back, so the caller overwrites a file that no
  // connection from here still holds.
  co_await std::move(connection).close();
  co_return root;
}

void overwrite_page(const std::filesystem::path& path, std::int64_t page) {
  constexpr std::int64_t kPageSize = 4096;  // SQLite's default
  // Opening for in and out together keeps the existing contents; out alone would cut the file to
  // nothing before the page is written.
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  // SQLite numbers pages from 1, so page 3 begins at (3 - 1) * 4096 = byte 8192.
  file.seekp((page - 1) * kPageSize);
  const std::string garbage(kPageSize, '\xA5');
  file.write(garbage.data(), kPageSize);
}

// Copies the messages, outermost first and root cause last, so the list outlives the error it came
// from.
std::vector<std::string> chain_of(const xstd::Error& error) { return {error.chain().begin(), error.chain().end()}; }

// Holds the error chains of three operations that are each expected to fail, and the row count
// read after them.
struct AfterDamage {
  std::vector<std::string> read_damaged, insert, commit;
  std::int64_t intact_rows = 0;
};

TEST(Damage, AFileFoundDamagedIsReadOnAndNeverWrittenAgain) {
  Fixture f;
  const auto path = f.file();
  const std::int64_t root = f.run(store_two_tables(f.options()));
  // With the root gone, a read of "damaged" fails at its first step, while "intact" has pages of
  // its own and stays readable.
  overwrite_page(path, root);
  const std::string damaged = bytes_of(path);
  // The page is already ruined here, yet nothing is marked: the mark comes from a connection that
  // meets the damage, not from the state of the bytes.
  EXPECT_EQ(damage_of(path), Damage::None);

  const auto seen = f.run(call_owned([&]() -> Future<AfterDamage> {
    auto connection = ok(co_await Connection::open(f.options()));
    // A transaction that wrote before the damage came to light.
    auto transaction = ok(co_await connection.begin());
    // Succeeds, since it touches only sound pages. This is the row that must not reach the file
    // later on.
    ok(co_await transaction.execute(Statement("INSERT INTO intact (v) VALUES ('pending')")));
    AfterDamage after;
    // Not wrapped in ok, because the failure is the point: this read brings the damage to light,
    // and from here on writes are refused.
    auto read = co_await transaction.fetch_all(Statement("SELECT v FROM damaged"));
    after.read_damaged = chain_of(read.error());
    auto insert = co_await transaction.execute(Statement("INSERT INTO intact (v) VALUES ('refused')"));
    after.insert = chain_of(insert.error());
    // Commit consumes the transaction whether it succeeds or not, so the count below runs on the
    // connection itself, outside any transaction.
    auto committed = co_await std::move(transaction).commit();
    after.commit = chain_of(committed.error());
    after.intact_rows = co_await count(&connection, "SELECT count(*) FROM intact");
    co_await std::move(connection).close();
    co_return after;
  }));

  const std::string refusal = "The database is damaged, so nothing more is written to it: \"" + path.string() + "\"";
  // The read did reach SQLite, so its chain has SQLite's message under the refusal. The insert and
  // the commit carry the refusal alone.
  EXPECT_THAT(seen.read_damaged, ElementsAre(refusal, StartsWith("database disk image is malformed (code 11")));
  EXPECT_THAT(seen.insert, ElementsAre(refusal));
  EXPECT_THAT(seen.commit, ElementsAre(refusal));
  // One row is 'kept'. A count of 2 would mean that 'pending' had survived the refused commit.
  EXPECT_EQ(seen.intact_rows, 1) << "the transaction was rolled back, and what was intact still reads";
  EXPECT_EQ(damage_of(path), Damage::Malformed);
  EXPECT_EQ(bytes_of(path), damaged) << "the file is left as it was found";
}

TEST(Damage, AFileThatIsNoDatabaseIsMarkedSoAndLeftAsItIs) {
  Fixture f;
  const auto path = f.file();
  const std::string text = "no database here, only a line of plain text long enough for a header";
  std::ofstream(path) << text;
  const auto opened = f.run(call_owned([&]() -> Future<std::vector<std::string>> {
    auto connection = co_await Connection::open(f.options());
    // Success is turned into a one-element list, so an unexpected opening shows up as a readable
    // mismatch below instead of a read of an error that is not there.
    co_return connection ? std::vector<std::string>{"opened"} : chain_of(connection.error());
  }));
  EXPECT_THAT(opened, ElementsAre(StartsWith("The database"), "file is not a database (code 26)"));
  EXPECT_EQ(damage_of(path), Damage::NotADatabase);
  EXPECT_EQ(bytes_of(path), text);
}

// A page no statement reads is found by the check, and the write that came
// while the check ran waits for it, then is refused: the file stays as it
// was found.
TEST(Damage, TheCheckFindsDamageNoReadMetAndWritesWaitForIt) {
  Fixture f;
  const auto path = f.file();
  const std::int64_t root = f.run(store_two_tables(f.options()));
  overwrite_page(path, root + 10);  // a leaf of "damaged", which nothing below reads
  const std::string damaged = bytes_of(path);

  struct Seen {
    std::int64_t intact_rows = 0;
    std::string found;
    std::vector<std::string> insert;
  };
  const auto seen = f.run(call_owned([&]() -> Future<Seen> {
    // Two connections leave room for the reader below beside one that the check may hold.
    PoolOptions two{.max_connections = 2};
    auto pool = ok(co_await Pool::connect(f.options(), std::move(two)));
    Seen s;
    // Kept without being awaited, so that a read and a write can be set going before its result is
    // asked for.
    auto checking = check_for_damage(pool);
    // Reads go on while the check runs.
    {
      auto reader = ok(co_await pool.acquire());
      // The reader lives in a block of its own and is given back at the closing brace, well before
      // the pool is closed.
      s.intact_rows = co_await count(&reader, "SELECT count(*) FROM intact");
    }
    // Opened beside the pool, not taken from it: the wait and the refusal have to hold for the
    // file, whichever connection writes.
    auto writer = ok(co_await Connection::open(f.options()));
    // Sent now, while the check has not even begun to read.
    auto inserting = f.runtime.spawn(writer.execute(Statement("INSERT INTO intact (v) VALUES ('after the check')")));
    // The check is awaited before the insert, because the insert cannot end until the check has.
    auto found = ok(co_await std::move(checking));
    s.found = found == Damage::Malformed ? "malformed" : found == Damage::None ? "none" : "other";
    // There are two layers of result. The ok takes off the outcome of the spawned task, and what
    // remains is the result of the insert, which should hold an error.
    auto inserted = ok(co_await std::move(inserting));
    if (!inserted) s.insert = chain_of(inserted.error());
    co_await std::move(writer).close();
    co_await pool.close();
    co_return s;
  }));
  EXPECT_EQ(seen.intact_rows, 1);
  EXPECT_EQ(seen.found, "malformed");
  EXPECT_THAT(seen.insert,
              ElementsAre("The database is damaged, so nothing more is written to it: \"" + path.string() + "\""));
  EXPECT_EQ(bytes_of(path), damaged);
}

// The counterpart of the test above: a check that finds nothing must leave the file writable, or
// every check would end in a refusal.
TEST(Damage, TheCheckOfAnIntactFileFindsNothingAndLetsWritesGo) {
  Fixture f;
  f.run(store_two_tables(f.options()));
  const auto seen = f.run(call_owned([&]() -> Future<std::pair<bool, std::int64_t>> {
    auto pool = ok(co_await Pool::connect(f.options(), PoolOptions()));
    const auto found = ok(co_await check_for_damage(pool));
    auto connection = ok(co_await pool.acquire());
    ok(co_await connection.execute(Statement("INSERT INTO intact (v) VALUES ('more')")));
    const auto rows = co_await count(&connection, "SELECT count(*) FROM intact");
    co_return std::pair(found == Damage::None, rows);
  }));
  EXPECT_TRUE(seen.first);
  // The row 'kept' from the set-up and the row 'more' written after the check.
  EXPECT_EQ(seen.second, 2);
}

// A file opened for reading alone reads as usual, and every write says why
// it was refused, reason first.
TEST(Damage, AFileOpenedReadOnlyReadsAndRefusesWritesWithTheReason) {
  Fixture f;
  const auto path = f.file();
  f.run(store_two_tables(f.options()));
  const std::string stored = bytes_of(path);
  const auto seen = f.run(call_owned([&]() -> Future<std::pair<std::int64_t, std::vector<std::string>>> {
    // Named: g++ 12 destroys a braced temporary argument of a coroutine twice.
    ConnectOptions read_only{.path = path, .read_only_because = "no permission to write the database file"};
    auto connection = ok(co_await Connection::open(std::move(read_only)));
    const auto rows = co_await count(&connection, "SELECT count(*) FROM intact");
    // RETURNING makes the insert yield a row, so the refusal is tried on a fetch, where a write
    // could be mistaken for a read.
    auto inserted = co_await connection.fetch_one(Statement("INSERT INTO intact (v) VALUES ('x') RETURNING rowid"));
    co_await std::move(connection).close();
    co_return std::pair(rows, inserted ? std::vector<std::string>{"stored"} : chain_of(inserted.error()));
  }));
  EXPECT_EQ(seen.first, 1);
  EXPECT_THAT(seen.second,
              ElementsAre("Nothing can be stored: no permission to write the database file (the database \"" +
                              path.string() + "\" is open for reading only)",
                          StartsWith("attempt to write a readonly database (code 8")));
  // Compared after the connection is closed, so that a change made on closing would show as well.
  EXPECT_EQ(bytes_of(path), stored);
}

}  // namespace
}  // namespace xdb::tests
