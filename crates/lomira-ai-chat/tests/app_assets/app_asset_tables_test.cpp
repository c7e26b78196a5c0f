// The four embedded tables the application serves (its own and the tabler,
// radix and ai icon sets), held to one contract, and the application asset
// source over them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ai_icons/asset_manager.h"
#include "lomira_ai_chat/app_asset_manager.h"
#include "lomira_ai_chat/app_icon.h"
#include "radix_icons/asset_manager.h"
#include "tabler_icons/asset_manager.h"

namespace lomira_ai_chat {
namespace {

using ::testing::ElementsAre;

// Pairs a table with a short label, because one loop body runs over four tables and a bare failure
// would not tell which of them broke.
struct NamedTable {
  std::string_view name;
  xstd::EmbeddedAssetTable table;
};

// The rows stand in the order in which list() joins the tables. The contract tests look at each
// table alone, so a further set comes under the same contract with one more row here.
std::vector<NamedTable> served_tables() {
  return {{"own", AppAssetManager::table()},
          {"tabler", tabler_icons::AssetManager::table()},
          {"radix", radix_icons::AssetManager::table()},
          {"ai", ai_icons::AssetManager::table()}};
}

// OpenSSL's one-shot SHA256 writes 32 bytes through the output pointer, so the array must not be
// shorter than that.
std::array<std::uint8_t, 32> sha256_of(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, 32> digest{};
  SHA256(bytes.data(), bytes.size(), digest.data());
  return digest;
}

TEST(EmbeddedTables, PathsStrictlyIncreaseAndEachEntryCarriesTheDigestOfItsBytes) {
  for (const auto& [name, table] : served_tables()) {
    // Begin and end come from two separate calls of iter(), which relies on both calls viewing the
    // same range.
    const std::vector<std::string_view> paths(table.iter().begin(), table.iter().end());
    ASSERT_FALSE(paths.empty()) << name;
    // greater_equal stops at the first neighbours whose left side is not smaller, so it catches
    // duplicates as well as wrong order: a, b, b stops at the second pair. An empty list would
    // pass too, hence the assertion before it.
    EXPECT_TRUE(std::ranges::adjacent_find(paths, std::ranges::greater_equal{}) == paths.end()) << name;
    for (const std::string_view path : paths) {
      const auto asset = table.get(path);
      // Fatal, since the checks below dereference the asset. It also ties the two ways in
      // together: a path that iter() gives must be found by get().
      ASSERT_TRUE(asset) << path;
      EXPECT_FALSE(asset->data.empty()) << path;
      EXPECT_EQ(asset->hash, sha256_of(asset->data)) << path;
      EXPECT_TRUE(asset->last_modified && asset->created) << path;
    }
  }
}

// Takes the first path of each table as its sample and derives the other spellings from it. For
// the own table that is "fonts/ibm-plex-sans/IBMPlexSans-Bold.ttf", looked up with both slashes
// turned round.
TEST(EmbeddedTables, LookupReadsBackslashesAsSlashesAndNormalisesNothingElse) {
  for (const auto& [name, table] : served_tables()) {
    const std::string first(*table.iter().begin());
    std::string backslashed = first;
    std::ranges::replace(backslashed, '/', '\\');
    std::string upper = first;
    // Changes ASCII letters alone, so the locale plays no part. The sum is an int that becomes a
    // char again on writing: 'f' gives 102 - 97 + 65 = 70, which is 'F'.
    std::ranges::transform(upper, upper.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; });
    ASSERT_TRUE(table.get(backslashed)) << backslashed;
    EXPECT_EQ(table.get(backslashed)->data.data(), table.get(first)->data.data()) << name << ": borrowed, not copied";
    // Each spelling breaks the match in its own way: no path, other case, a leading slash, a "./"
    // prefix, a longer name, and the prefix of a set that is not served.
    for (const std::string& missing : {std::string(), upper, "/" + first, "./" + first, first + "x",
                                       std::string("lucide-icons/chevron-down.svg")}) {
      EXPECT_FALSE(table.get(missing)) << name << ": \"" << missing << "\"";
    }
  }
  EXPECT_FALSE(tabler_icons::AssetManager::get("radix-icons/check.svg")) << "another set's prefix";
  EXPECT_FALSE(radix_icons::AssetManager::get("tabler-icons/check.svg"));
  EXPECT_TRUE(ai_icons::AssetManager::get("ai-icons\\open-ai.svg"));
}

// ElementsAre fixes count and order, so adding or removing a font means editing this list. The
// order is by bytes: "Bold.ttf" precedes "BoldItalic.ttf" because '.' sorts before 'I'.
TEST(AppAssetManager, OwnTableHoldsTheFontsAndTheTwoAppIcons) {
  const auto own = AppAssetManager::table();
  EXPECT_THAT(std::vector<std::string_view>(own.iter().begin(), own.iter().end()),
              ElementsAre("fonts/ibm-plex-sans/IBMPlexSans-Bold.ttf", "fonts/ibm-plex-sans/IBMPlexSans-BoldItalic.ttf",
                          "fonts/ibm-plex-sans/IBMPlexSans-ExtraLight.ttf",
                          "fonts/ibm-plex-sans/IBMPlexSans-ExtraLightItalic.ttf",
                          "fonts/ibm-plex-sans/IBMPlexSans-Italic.ttf", "fonts/ibm-plex-sans/IBMPlexSans-Light.ttf",
                          "fonts/ibm-plex-sans/IBMPlexSans-LightItalic.ttf",
                          "fonts/ibm-plex-sans/IBMPlexSans-Medium.ttf",
                          "fonts/ibm-plex-sans/IBMPlexSans-MediumItalic.ttf",
                          "fonts/ibm-plex-sans/IBMPlexSans-Regular.ttf",
                          "fonts/ibm-plex-sans/IBMPlexSans-SemiBold.ttf",
                          "fonts/ibm-plex-sans/IBMPlexSans-SemiBoldItalic.ttf",
                          "fonts/ibm-plex-sans/IBMPlexSans-Thin.ttf", "fonts/ibm-plex-sans/IBMPlexSans-ThinItalic.ttf",
                          "fonts/ibm-plex-serif/IBMPlexSerif-Light.ttf",
                          "fonts/ibm-plex-serif/IBMPlexSerif-Regular.ttf", "fonts/lora/Lora-Bold.ttf",
                          "fonts/lora/Lora-Regular.ttf", "fonts/lora/Lora-SemiBold.ttf", "icons/app-icon-dark.svg",
                          "icons/app-icon-light.svg"));
  // The enum-to-path mapping is kept apart from the table, so a renamed icon has to change in
  // both.
  EXPECT_EQ(path(AppIcon::AppIconLight), "icons/app-icon-light.svg");
  EXPECT_EQ(path(AppIcon::AppIconDark), "icons/app-icon-dark.svg");
  EXPECT_TRUE(AppAssetManager::get(path(AppIcon::AppIconDark)));
  EXPECT_FALSE(AppAssetManager::get("tabler-icons/x.svg")) << "get asks the own table only";
}

// Gives a view into the asset's bytes without copying, so the text may be used only while those
// bytes exist.
std::string_view text_of(const zuda::asset::AssetBytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.bytes().data()), bytes.bytes().size()};
}

// The result of load has two layers: the outer one holds success or an error, the inner one the
// bytes. Both must be checked before the bytes are reached.
TEST(AppAssetManager, LoadAsksTheOwnThenTheAiTablerAndRadixTablesAndFailsWithThePath) {
  const AppAssetManager assets;
  const auto regular = assets.load("fonts/ibm-plex-sans/IBMPlexSans-Regular.ttf");
  const auto backslashed = assets.load("fonts\\ibm-plex-sans\\IBMPlexSans-Regular.ttf");
  ASSERT_TRUE(regular && *regular && backslashed && *backslashed);
  EXPECT_EQ((*regular)->bytes().data(), (*backslashed)->bytes().data());
  EXPECT_EQ((*regular)->bytes().size(), (*backslashed)->bytes().size());

  // The icon sets return an asset with a data member, while the own get returns the bytes
  // themselves, hence the plain dereference in the last row.
  const struct {
    std::string_view path;
    std::span<const std::uint8_t> expected;
  } found[] = {
      {"tabler-icons/x.svg", tabler_icons::AssetManager::get("tabler-icons/x.svg")->data},
      {"radix-icons/cross-1.svg", radix_icons::AssetManager::get("radix-icons/cross-1.svg")->data},
      {"ai-icons/x-ai.svg", ai_icons::AssetManager::get("ai-icons/x-ai.svg")->data},
      {"icons/app-icon-light.svg", *AppAssetManager::get("icons/app-icon-light.svg")},
  };
  for (const auto& each : found) {
    const auto loaded = assets.load(each.path);
    ASSERT_TRUE(loaded && *loaded) << each.path;
    EXPECT_EQ((*loaded)->bytes().data(), each.expected.data()) << each.path << " is borrowed from its table";
  }
  // The loaded value is a temporary that lives to the end of this statement, so the search has to
  // finish within it.
  EXPECT_TRUE(text_of(**assets.load("tabler-icons/x.svg")).find("<svg") != std::string_view::npos);

  // A path that is not found is an error in the outer layer, not a success with nothing inside.
  // The empty path fails in the same way, with empty quotes in its message.
  for (const std::string_view missing : {"", "lucide-icons/chevron-down.svg", "tabler-icons/X.svg", "/icons/app-icon-dark.svg"}) {
    const auto loaded = assets.load(missing);
    ASSERT_FALSE(loaded) << missing;
    EXPECT_EQ(loaded.error().message(), "could not find asset at path \"" + std::string(missing) + "\"");
  }
}

TEST(AppAssetManager, ListGivesEveryMatchingPathOfTheOwnTablerRadixAndAiTablesInOrder) {
  const AppAssetManager assets;
  const auto strings = [](const std::vector<xstd::SharedString>& listed) {
    return std::vector<std::string>(listed.begin(), listed.end());
  };
  // The argument is matched at the start of a path and not anywhere in it, otherwise the
  // "tabler-icons/" paths would be listed here too.
  EXPECT_THAT(strings(*assets.list("icons")), ElementsAre("icons/app-icon-dark.svg", "icons/app-icon-light.svg"));
  EXPECT_EQ(strings(*assets.list("fonts")).size(), 19u);
  // Unlike load, list treats no match as success with an empty result.
  EXPECT_TRUE(assets.list("lucide-icons")->empty());

  std::vector<std::string> every;
  for (const xstd::EmbeddedAssetTable& table :
       {AppAssetManager::table(), tabler_icons::AssetManager::table(), radix_icons::AssetManager::table(),
        ai_icons::AssetManager::table()}) {
    for (const std::string_view path : table.iter()) every.emplace_back(path);
  }
  // The empty prefix matches every path. The tables are joined and not merged, so the whole is not
  // sorted: "tabler-icons/" comes before "radix-icons/".
  EXPECT_EQ(strings(*assets.list("")), every);
  // A prefix may end in the middle of a file name; it need not be a folder.
  EXPECT_EQ(strings(*assets.list("radix-icons/chevron-d")), (std::vector<std::string>{"radix-icons/chevron-down.svg"}));
}

}  // namespace
}  // namespace lomira_ai_chat
