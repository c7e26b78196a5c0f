// The tabler set's enumeration against its table: names, member order, and
// a file for every member.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "tabler_icons/asset_manager.h"
#include "tabler_icons/icon.h"

namespace tabler_icons {
namespace {

// The members number from 0 to kIconCount - 1 without gaps, so a loop index can be cast to a
// member. The cast checks no range; callers keep the number below kIconCount.
Icon tabler_member(std::size_t number) { return static_cast<Icon>(number); }
std::size_t tabler_number(Icon icon) { return static_cast<std::size_t>(icon); }

TEST(TablerIcons, MembersFollowTheirFileNamesBytewiseWithEachFilledIconAfterItsOutline) {
  EXPECT_EQ(tabler_member(0), Icon::AB2);
  EXPECT_EQ(path(Icon::AB2), "tabler-icons/a-b-2.svg");
  EXPECT_EQ(tabler_member(kIconCount - 1), Icon::Zzz);
  // A hyphen sorts before a full stop in ASCII, so with the extension included "a-b-off.svg" comes
  // first. Comparing the bare names "a-b" and "a-b-off" would give the opposite order.
  EXPECT_EQ(tabler_number(Icon::ABOff) + 1, tabler_number(Icon::AB)) << "\"a-b-off.svg\" < \"a-b.svg\"";

  // Only the first pair names its type; the braced ones after it take the same type.
  for (const auto& [outline, filled] : {std::pair{Icon::Bookmark, Icon::BookmarkFilled},
                                       {Icon::Ghost, Icon::GhostFilled},
                                       {Icon::PlayerStop, Icon::PlayerStopFilled},
                                       {Icon::Star, Icon::StarFilled}}) {
    EXPECT_EQ(tabler_number(outline) + 1, tabler_number(filled)) << display_name(filled);
    EXPECT_EQ(path(filled), "tabler-icons/" + std::string(kebab_name(outline)) + "-filled.svg");
  }

  // Apart from the filled four, file names strictly increase.
  std::vector<std::string> outlines;
  for (std::size_t n = 0; n < kIconCount; ++n) {
    // The filled icons are left out because they break the bytewise order: "star-filled.svg" sorts
    // before "star.svg", yet StarFilled comes after Star.
    if (!kebab_name(tabler_member(n)).ends_with("-filled")) outlines.push_back(path(tabler_member(n)));
  }
  // Pins the number of filled icons at four, so adding another one means extending the pair list
  // above as well.
  EXPECT_EQ(outlines.size(), kIconCount - 4);
  // Looks for a neighbour pair whose left name is greater than or equal to the right one, so a
  // duplicate name fails as surely as a descent.
  EXPECT_TRUE(std::ranges::adjacent_find(outlines, std::ranges::greater_equal{}) == outlines.end());
}

// A display name drops the hyphens and starts each word with a capital. A letter straight after a
// digit is raised too, but not the one after that: "auth-2fa" gives "Auth2Fa" and "grid-3x3" gives
// "Grid3X3".
TEST(TablerIcons, DisplayNamesUpperCaseEachWordAndEveryLetterAfterADigit) {
  const struct {
    Icon icon;
    std::string_view display;
    std::string_view kebab;
  } cases[] = {
      {Icon::AB2, "AB2", "a-b-2"},         {Icon::ABOff, "ABOff", "a-b-off"},
      {Icon::Auth2Fa, "Auth2Fa", "auth-2fa"}, {Icon::Badge3D, "Badge3D", "badge-3d"},
      {Icon::Crop11, "Crop11", "crop-1-1"},   {Icon::Grid3X3, "Grid3X3", "grid-3x3"},
      {Icon::Multiplier05X, "Multiplier05X", "multiplier-0-5x"},
      {Icon::ZzzOff, "ZzzOff", "zzz-off"},   {Icon::BookmarkFilled, "BookmarkFilled", "bookmark-filled"},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(display_name(each.icon), each.display);
    EXPECT_EQ(kebab_name(each.icon), each.kebab) << each.display;
    EXPECT_EQ(path(each.icon), "tabler-icons/" + std::string(each.kebab) + ".svg") << each.display;
  }
}

TEST(TablerIcons, EveryMemberHasItsFileAndEveryFileAMember) {
  std::size_t found = 0;
  for (std::size_t n = 0; n < kIconCount; ++n) {
    const auto file = AssetManager::get(path(tabler_member(n)));
    ASSERT_TRUE(file) << path(tabler_member(n));
    // A file that exists but is empty adds nothing, which leaves the total short of kIconCount.
    found += file->data.empty() ? 0 : 1;
  }
  EXPECT_EQ(found, kIconCount);
  // Each member has found its file by now, so an equal count means the table holds no file without
  // a member.
  EXPECT_EQ(std::ranges::distance(AssetManager::iter()), static_cast<std::ptrdiff_t>(kIconCount));
}

TEST(TablerIcons, TheIconsTheApplicationNamesResolve) {
  for (const Icon icon :
       {Icon::Ai, Icon::ArrowNarrowUp, Icon::Bolt, Icon::Bookmark, Icon::BookmarkFilled, Icon::Calculator,
        Icon::Capture, Icon::Check, Icon::Copy, Icon::Edit, Icon::FileTypePdf, Icon::Ghost, Icon::GhostFilled,
        Icon::Inbox, Icon::LayoutSidebar, Icon::MessageCog, Icon::MessagePlus, Icon::Minus, Icon::Moon,
        Icon::Pencil, Icon::PlayerStopFilled, Icon::Plus, Icon::Refresh, Icon::Settings, Icon::Square,
        Icon::SquareRoundedPlus, Icon::StarFilled, Icon::Sun, Icon::Trash, Icon::Volume, Icon::WorldSearch,
        Icon::X}) {
    EXPECT_TRUE(AssetManager::get(path(icon))) << display_name(icon);
  }
  EXPECT_EQ(path(Icon::X), "tabler-icons/x.svg");
}

TEST(TablerIcons, FilledIconsFillAndOutlinesStroke) {
  const auto text = [](Icon icon) {
    const auto file = AssetManager::get(path(icon));
    return std::string(reinterpret_cast<const char*>(file->data.data()), file->data.size());
  };
  EXPECT_NE(text(Icon::StarFilled).find("fill=\"currentColor\""), std::string::npos);
  EXPECT_NE(text(Icon::Star).find("stroke=\"currentColor\""), std::string::npos);
}

}  // namespace
}  // namespace tabler_icons
