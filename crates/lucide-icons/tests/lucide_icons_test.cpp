// The lucide set: names only. Display names come from the published names;
// kebab names and the member order from the Display names.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lucide_icons/icon.h"

namespace lucide_icons {
namespace {

TEST(LucideIcons, KebabNamesAreDerivedFromTheDisplayNames) {
  const struct {
    Icon icon;
    std::string_view display;
    std::string_view kebab;
  } cases[] = {
      {Icon::AArrowDown, "AArrowDown", "a-arrow-down"},
      {Icon::ALargeSmall, "ALargeSmall", "a-large-small"},
      {Icon::ArrowDown01, "ArrowDown01", "arrow-down01"},
      {Icon::Axis3D, "Axis3D", "axis3-d"},
      {Icon::Clock10, "Clock10", "clock10"},
      {Icon::ZoomOut, "ZoomOut", "zoom-out"},
  };
  // A dash goes before each capital after the first letter and never before a digit: ArrowDown01
  // gives arrow-down01, while the D after the digit in Axis3D gives axis3-d.
  for (const auto& each : cases) {
    EXPECT_EQ(display_name(each.icon), each.display);
    EXPECT_EQ(kebab_name(each.icon), each.kebab) << each.display;
  }
  EXPECT_EQ(path(Icon::AArrowDown), "lucide-icons/a-arrow-down.svg");
}

TEST(LucideIcons, MembersFollowTheirPathsBytewise) {
  // Pins one member's number, so an icon added or removed ahead of it shows up here.
  EXPECT_EQ(static_cast<std::size_t>(Icon::ChevronDown), 308u);
  std::vector<std::string> paths;
  for (std::size_t n = 0; n < kIconCount; ++n) paths.push_back(path(static_cast<Icon>(n)));
  // Looks for a neighbouring pair whose left path is greater than or equal to the right. Finding
  // none means the paths rise strictly, which rules out duplicates as well as disorder.
  EXPECT_TRUE(std::ranges::adjacent_find(paths, std::ranges::greater_equal{}) == paths.end());
}

}  // namespace
}  // namespace lucide_icons
