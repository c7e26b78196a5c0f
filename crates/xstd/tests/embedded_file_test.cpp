// The embedding facility end to end: tests/embed_fixture is built into this
// test executable by cmake/Embed.cmake (see xstd's CMakeLists.txt).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "embedded/fixture_assets.h"
#include "embedded/fixture_files.h"
#include "xstd/embedded_file.h"

namespace xstd {
namespace {

// Keeps the table's own order, which the order test and the digest table's test both compare
// against.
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
  // The fixture holds each byte value once, in ascending order, so a changed line ending, a cut at
  // NUL or a sign error would show.
  std::vector<std::uint8_t> all(256);
  std::iota(all.begin(), all.end(), std::uint8_t{0});
  EXPECT_TRUE(std::ranges::equal(bytes->bytes(), all));

  EXPECT_EQ(find_embedded_file(table, "fixture/a.txt")->text(), "alpha\n");
  EXPECT_EQ(find_embedded_file(table, "fixture/a/inner.txt")->text(), "inner");
  // An empty file is still found; it has no bytes, which differs from a missing entry.
  EXPECT_TRUE(find_embedded_file(table, "fixture/empty")->bytes().empty());
}

TEST(EmbeddedFiles, LookupReadsBackslashesAsSlashesAndMatchesWholePathsOnly) {
  const auto table = testing_embed::fixture_files();
  // The lookup accepts backslashes, but the entry found reports its stored path, with slashes.
  const auto inner = find_embedded_file(table, "fixture\\a\\inner.txt");
  ASSERT_TRUE(inner.has_value());
  EXPECT_EQ(inner->path(), "fixture/a/inner.txt");
  EXPECT_EQ(find_embedded_file(table, "fixture/\xC3\xA9.txt")->text(), "accent");

  // Near misses on purpose: a folder name with and without its slash, another letter case, a
  // leading slash, one byte too few or too many, a path without its prefix, and a name without its
  // extension. None may match by prefix or by ignoring case.
  for (const std::string_view missing :
       {"", "fixture", "fixture/", "fixture/A.txt", "/fixture/a.txt", "fixture/a.tx", "fixture/a.txtx", "a.txt",
        "fixture/a", "fixture/\xC3\xA9"}) {
    EXPECT_FALSE(find_embedded_file(table, missing).has_value()) << missing;
  }
}

// Writes the high four bits of each byte first, so 0xB6 becomes "b6" and 32 bytes give 64 digits.
std::string hex(const std::array<std::uint8_t, 32>& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : digest) text += {kDigits[byte >> 4], kDigits[byte & 15]};
  return text;
}

// The second form of table covers the same fixture folder, so its paths are compared with those of
// the plain one before single entries are looked at. Contents are checked both directly and
// through their digest.
TEST(EmbeddedAssets, ATableWithDigestsKeepsEachFilesSha256AndTimesBesideItsBytes) {
  const EmbeddedAssetTable table = testing_embed::fixture_assets();
  EXPECT_TRUE(std::ranges::equal(table.iter(), fixture_paths())) << "the same files in the same order";

  const auto alpha = table.get("fixture/a.txt");
  ASSERT_TRUE(alpha.has_value());
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(alpha->data.data()), alpha->data.size()), "alpha\n");
  EXPECT_EQ(hex(alpha->hash), "b6a98d9ce9a2d9149288fa3df42d377c3e42737afdcdaf714e33c0a100b51060");
  // An empty file has a digest as well, that of zero bytes, so the hash is filled in even where
  // the data is empty.
  EXPECT_EQ(hex(table.get("fixture/empty")->hash), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // value_or turns an absent time into 0, which fails the comparison instead of reading an empty
  // optional.
  EXPECT_GT(alpha->last_modified.value_or(0), 1'500'000'000u);
  EXPECT_EQ(alpha->created, alpha->last_modified);

  const auto inner = table.get("fixture\\a\\inner.txt");
  ASSERT_TRUE(inner.has_value());
  // Compares addresses, not contents: both spellings of the path must lead to the same stored
  // bytes.
  EXPECT_EQ(inner->data.data(), table.get("fixture/a/inner.txt")->data.data()) << "borrowed, not copied";
  EXPECT_FALSE(table.get("fixture/A.txt").has_value());
  EXPECT_FALSE(table.get("").has_value());
}

}  // namespace
}  // namespace xstd
