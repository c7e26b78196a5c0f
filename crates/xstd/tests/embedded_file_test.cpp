// The embedding facility end to end: tests/embed_fixture is built into this
// test executable by cmake/Embed.cmake (see xstd's CMakeLists.txt).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "embedded/fixture_files.h"
#include "xstd/embedded_file.h"

namespace xstd {
namespace {

std::vector<std::string_view> fixture_paths() {
  std::vector<std::string_view> paths;
  for (const EmbeddedFile& file : testing_embed::fixture_files()) paths.push_back(file.path());
  return paths;
}

TEST(EmbeddedFiles, EveryFileOfTheFolderUnderItsPrefixInByteOrder) {
  // '-' < '.' < '/' < letters, capitals first, and a non-ASCII first byte
  // after every ASCII one.
  EXPECT_EQ(fixture_paths(), (std::vector<std::string_view>{
                                 "fixture/Z.txt", "fixture/a-z.txt", "fixture/a.txt", "fixture/a/inner.txt",
                                 "fixture/bytes.bin", "fixture/empty", "fixture/\xC3\xA9.txt"}));
}

TEST(EmbeddedFiles, BytesAreTheFilesExactly) {
  const auto table = testing_embed::fixture_files();
  const auto bytes = find_embedded_file(table, "fixture/bytes.bin");
  ASSERT_TRUE(bytes.has_value());
  std::vector<std::uint8_t> all(256);
  std::iota(all.begin(), all.end(), std::uint8_t{0});
  EXPECT_TRUE(std::ranges::equal(bytes->bytes(), all));

  EXPECT_EQ(find_embedded_file(table, "fixture/a.txt")->text(), "alpha\n");
  EXPECT_EQ(find_embedded_file(table, "fixture/a/inner.txt")->text(), "inner");
  EXPECT_TRUE(find_embedded_file(table, "fixture/empty")->bytes().empty());
}

TEST(EmbeddedFiles, LookupReadsBackslashesAsSlashesAndMatchesWholePathsOnly) {
  const auto table = testing_embed::fixture_files();
  const auto inner = find_embedded_file(table, "fixture\\a\\inner.txt");
  ASSERT_TRUE(inner.has_value());
  EXPECT_EQ(inner->path(), "fixture/a/inner.txt");
  EXPECT_EQ(find_embedded_file(table, "fixture/\xC3\xA9.txt")->text(), "accent");

  for (const std::string_view missing :
       {"", "fixture", "fixture/", "fixture/A.txt", "/fixture/a.txt", "fixture/a.tx", "fixture/a.txtx", "a.txt",
        "fixture/a", "fixture/\xC3\xA9"}) {
    EXPECT_FALSE(find_embedded_file(table, missing).has_value()) << missing;
  }
}

}  // namespace
}  // namespace xstd
