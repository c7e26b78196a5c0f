#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support.h"
#include "xdb/connection.h"
#include "xdb/damage.h"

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
  ok(co_await connection.execute(Statement(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
      "INSERT INTO damaged (v) SELECT printf('row %d of a table that spans many pages', i) FROM n")));
  const std::int64_t root = co_await count(&connection, "SELECT rootpage FROM sqlite_master WHERE name = 'damaged'");
  co_await std::move(connection).close();
  co_return root;
}

void overwrite_page(const std::filesystem::path& path, std::int64_t page) {
  constexpr std::int64_t kPageSize = 4096;  // SQLite's default
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp((page - 1) * kPageSize);
  const std::string garbage(kPageSize, '\xA5');
  file.write(garbage.data(), kPageSize);
}

std::vector<std::string> chain_of(const xstd::Error& error) { return {error.chain().begin(), error.chain().end()}; }

struct AfterDamage {
  std::vector<std::string> read_damaged, insert, commit;
  std::int64_t intact_rows = 0;
};

TEST(Damage, AFileFoundDamagedIsReadOnAndNeverWrittenAgain) {
  Fixture f;
  const auto path = f.file();
  const std::int64_t root = f.run(store_two_tables(f.options()));
  overwrite_page(path, root);
  const std::string damaged = bytes_of(path);
  EXPECT_EQ(damage_of(path), Damage::None);

  const auto seen = f.run(call_owned([&]() -> Future<AfterDamage> {
    auto connection = ok(co_await Connection::open(f.options()));
    // A transaction that wrote before the damage came to light.
    auto transaction = ok(co_await connection.begin());
    ok(co_await transaction.execute(Statement("INSERT INTO intact (v) VALUES ('pending')")));
    AfterDamage after;
    auto read = co_await transaction.fetch_all(Statement("SELECT v FROM damaged"));
    after.read_damaged = chain_of(read.error());
    auto insert = co_await transaction.execute(Statement("INSERT INTO intact (v) VALUES ('refused')"));
    after.insert = chain_of(insert.error());
    auto committed = co_await std::move(transaction).commit();
    after.commit = chain_of(committed.error());
    after.intact_rows = co_await count(&connection, "SELECT count(*) FROM intact");
    co_await std::move(connection).close();
    co_return after;
  }));

  const std::string refusal = "The database \"" + path.string() + "\" is damaged; nothing more is written to it";
  EXPECT_THAT(seen.read_damaged, ElementsAre(refusal, StartsWith("database disk image is malformed (code 11")));
  EXPECT_THAT(seen.insert, ElementsAre(refusal));
  EXPECT_THAT(seen.commit, ElementsAre(refusal));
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
    co_return connection ? std::vector<std::string>{"opened"} : chain_of(connection.error());
  }));
  EXPECT_THAT(opened, ElementsAre(StartsWith("The database"), "file is not a database (code 26)"));
  EXPECT_EQ(damage_of(path), Damage::NotADatabase);
  EXPECT_EQ(bytes_of(path), text);
}

}  // namespace
}  // namespace xdb::tests
