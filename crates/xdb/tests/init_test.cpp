/*
 * Calls init on a fresh path, on one that already has a database and on paths that cannot work,
 * and checks the journal mode, the file permissions, the log lines and the error chains. The first
 * test depends on order: the first call creates the file, the second must find it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include <fmt/format.h>

#include "support.h"
#include "xdb/init.h"
#include "xlog/testing/log_capture.h"

namespace xdb::tests {
namespace {

using ::testing::ElementsAre;

// Gives 0 when the file cannot be examined, so a missing file fails a comparison with 0600 instead
// of passing unseen.
unsigned mode_of(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return 0;
  // Keeps the permission bits and drops the file type: a regular file's 0100600 becomes 0600.
  return status.st_mode & 0777;
}

std::vector<std::string> init_lines(const xlog::testing::LogCapture& capture) {
  std::vector<std::string> lines;
  for (const auto& record : capture.records()) {
    // Other targets may log during the same call, so only the lines of init itself are compared.
    if (record.target == "xdb::init") lines.push_back(record.message);
  }
  return lines;
}

struct Opened {
  std::string journal_mode;
  unsigned file_mode, wal_mode;
};

// Creates a table after reading the journal mode, because it is a write that brings the "-wal"
// file into being. The path is taken by value, so the coroutine has its own copy across its
// suspensions.
Future<Opened> open_and_write(std::filesystem::path path) {
  auto pool = ok(co_await init(path));
  auto connection = ok(co_await pool.acquire());
  auto row = ok(co_await connection.fetch_one(Statement("PRAGMA journal_mode")));
  ok(co_await connection.execute(Statement("CREATE TABLE t (v)")));
  // The journal exists while a connection is open.
  co_return Opened{ok(row.get<std::string>("journal_mode")), mode_of(path), mode_of(path.string() + "-wal")};
}

TEST(Init, CreatesTheFileForItsOwnerInWalModeOnceThenOpensIt) {
  Fixture f;
  const auto path = f.file("main.sqlite");
  const auto shown = path.string();
  {
    // Ends with the block, before the second capture begins, so the lines of the two calls are not
    // mixed.
    xlog::testing::LogCapture capture;
    const auto opened = f.run(open_and_write(path));
    EXPECT_EQ(opened.journal_mode, "wal");
    EXPECT_EQ(opened.file_mode, 0600u);
    EXPECT_EQ(opened.wal_mode, 0600u);
    EXPECT_THAT(init_lines(capture), ElementsAre("xdb::init", "db is being created: db_path=" + shown,
                                                 "db is created successfully"));
  }

  xlog::testing::LogCapture capture;
  f.run(call_owned([path]() -> Future<void> { ok(co_await init(path)); }));
  EXPECT_THAT(init_lines(capture), ElementsAre("xdb::init", "db is already present: db_path=" + shown));
}

TEST(Init, FailsWithWhatWentWrong) {
  struct Case {
    const char* label;
    const char* file;
    const char* contents;  // written there first when not null
    // Outermost message first; "{}" stands for the path of the file, which differs from one
    // fixture to the next.
    std::vector<std::string> chain;
  };
  // The byte 0xff occurs nowhere in valid UTF-8, so the last path cannot be converted. The second
  // case names a folder that was not made.
  const Case cases[] = {
      {"not a database", "main.sqlite", "these are not the bytes of a database, but they are long enough to be read",
       {"db should be connected before the app can start", "The database is damaged, so nothing more is written to it: \"{}\"",
        "file is not a database (code 26)"}},
      {"folder missing", "missing/main.sqlite", nullptr, {"error: No such file or directory (os error 2)"}},
      {"path not UTF-8", "main\xff.sqlite", nullptr, {"db path should be converted to str"}},
  };
  for (const auto& c : cases) {
    Fixture f;
    const auto path = f.file(c.file);
    if (c.contents != nullptr) std::ofstream(path) << c.contents;
    const auto chain = f.run(call_owned([path]() -> Future<std::vector<std::string>> {
      auto pool = co_await init(path);
      if (pool) co_return std::vector<std::string>{"opened"};
      const auto links = pool.error().chain();
      co_return std::vector<std::string>(links.begin(), links.end());
    }));
    std::vector<std::string> expected;
    // The pattern is known only at run time, hence fmt::runtime. A link without "{}" comes out
    // unchanged, as fmt ignores an argument that is not used.
    for (const auto& link : c.chain) expected.push_back(fmt::format(fmt::runtime(link), path.string()));
    EXPECT_EQ(chain, expected) << c.label;
  }
}

}  // namespace
}  // namespace xdb::tests
