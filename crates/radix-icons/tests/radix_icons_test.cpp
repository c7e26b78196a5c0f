// The radix set: every icon of the published JSON, hidden ones included,
// written out as a complete 15 by 15 SVG, in file-name order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "radix_icons/asset_manager.h"
#include "radix_icons/icon.h"

namespace radix_icons {
namespace {

// The enum value doubles as the icon's position in the sorted file list.
std::size_t radix_number(Icon icon) { return static_cast<std::size_t>(icon); }

TEST(RadixIcons, MembersFollowTheirFileNamesBytewise) {
  EXPECT_EQ(radix_number(Icon::Check), 62u) << "after check-circled.svg: '-' sorts before '.'";
  EXPECT_EQ(radix_number(Icon::ChevronDown), 64u);
  EXPECT_EQ(path(Icon::Cross1), "radix-icons/cross-1.svg");
  EXPECT_EQ(path(static_cast<Icon>(0)), "radix-icons/accessibility.svg");
  EXPECT_EQ(path(static_cast<Icon>(kIconCount - 1)), "radix-icons/zoom-out.svg");

  std::vector<std::string> paths;
  // Members run from 0 to kIconCount - 1 without gaps, which is what makes the cast from a counter
  // valid.
  for (std::size_t n = 0; n < kIconCount; ++n) paths.push_back(path(static_cast<Icon>(n)));
  // Finding no neighbours whose left path is greater or equal means the paths rise strictly, which
  // also rules out duplicates.
  EXPECT_TRUE(std::ranges::adjacent_find(paths, std::ranges::greater_equal{}) == paths.end());
  // Length, order and text must all agree, so an embedded file without a member fails just as a
  // member without a file does.
  EXPECT_TRUE(std::ranges::equal(paths, AssetManager::iter())) << "the table holds exactly the members' files";
}

TEST(RadixIcons, EachFileIsTheBodyInsideA15By15Svg) {
  constexpr std::string_view kOpen =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="15" height="15" viewBox="0 0 15 15" fill="none">)";
  for (const std::string_view path : AssetManager::iter()) {
    const auto file = AssetManager::get(path);
    // ASSERT leaves the test on a missing file, because the next line dereferences it.
    ASSERT_TRUE(file) << path;
    const std::string_view text(reinterpret_cast<const char*>(file->data.data()), file->data.size());
    EXPECT_TRUE(text.starts_with(kOpen)) << path;
    EXPECT_TRUE(text.ends_with("</svg>")) << path;
    // The 6 is the length of "</svg>", so an icon with nothing between the tags would be exactly
    // this long and fail.
    EXPECT_GT(text.size(), kOpen.size() + 6) << path << " has a body";
  }
}

TEST(RadixIcons, DisplayNamesUpperCaseEachWordAndEveryLetterAfterADigit) {
  // The file is cross-1.svg: the hyphen goes and the digit stays.
  EXPECT_EQ(display_name(Icon::Cross1), "Cross1");
  EXPECT_EQ(display_name(Icon::ChevronDown), "ChevronDown");
  EXPECT_EQ(display_name(Icon::Copy), "Copy");
  EXPECT_EQ(kebab_name(Icon::Check), "check");
}

}  // namespace
}  // namespace radix_icons
