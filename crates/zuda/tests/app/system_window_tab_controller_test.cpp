/*
 * Tests SystemWindowTabController on its own, without an application or platform. Each of its
 * tests builds a controller, changes the groups by adding, moving, removing or merging tabs, and
 * compares them through layout() as a map from group key to window indices. tab(n) gives equal
 * tabs for equal n, so tests rebuild a tab wherever they need one instead of keeping it. The last
 * test covers how DisplayId is written and read as JSON and formatted for debugging.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/core.h>

#include "xstd/json/codec.h"
#include "zuda/display/display_id_json.h"
#include "zuda/app/system_window_tab_controller.h"

namespace zuda::app {
namespace {

using windowing::WindowId;
using Group = SystemWindowTabController::Group;

// An empty type that only supplies a TypeId for the window handles.
struct Root {};

windowing::SystemWindowTab tab(std::uint32_t index) {
  const windowing::WindowId id{index, 1};
  return windowing::SystemWindowTab{xstd::SharedString(fmt::format("window {}", index)), {}, id,
                         windowing::AnyWindowHandle{id, xstd::TypeId::of<Root>()}};
}

// The groups as key -> window indices.
std::map<std::size_t, std::vector<std::uint32_t>> layout(const SystemWindowTabController& controller) {
  std::map<std::size_t, std::vector<std::uint32_t>> result;
  for (const auto& [key, group] : controller.groups()) {
    // result[key] is created with the group's first tab, so a group left empty in the controller
    // would not appear in the layout.
    for (const windowing::SystemWindowTab& t : group) result[key].push_back(t.id.index);
  }
  return result;
}

using Layout = std::map<std::size_t, std::vector<std::uint32_t>>;

TEST(SystemWindowTabController, AddTabFormsOrJoinsGroups) {
  SystemWindowTabController controller;
  // The first argument is the window being added, the second the tabs reported for it, which must
  // include that window.
  controller.add_tab(tab(1).id, {tab(1)});
  EXPECT_EQ(layout(controller), (Layout{{0, {1}}}));

  // Reported beside window 1, in any order: joins its group at the end.
  controller.add_tab(tab(2).id, {tab(2), tab(1)});
  EXPECT_EQ(layout(controller), (Layout{{0, {1, 2}}}));
  controller.add_tab(tab(3).id, {tab(2), tab(3), tab(1)});
  // Without 3 the list is {2, 1}, the same windows as group 0, so 3 is appended and the list's own
  // order is ignored.
  EXPECT_EQ(layout(controller), (Layout{{0, {1, 2, 3}}}));

  // Beside a set of windows no group holds exactly: a new group of the list.
  controller.add_tab(tab(5).id, {tab(1), tab(5)});
  // Without 5 the list is {1}, which is only part of group 0. The whole list becomes group 1, and
  // window 1 is now in both groups.
  EXPECT_EQ(layout(controller), (Layout{{0, {1, 2, 3}}, {1, {1, 5}}}));

  // A list without the window changes nothing.
  controller.add_tab(tab(6).id, {tab(1)});
  EXPECT_EQ(layout(controller), (Layout{{0, {1, 2, 3}}, {1, {1, 5}}}));
  // tabs() returns a null pointer for a window in no group, so this must stop the test before the
  // next line dereferences it.
  ASSERT_NE(controller.tabs(tab(2).id), nullptr);
  EXPECT_EQ(controller.tabs(tab(2).id)->size(), 3u);
  EXPECT_EQ(controller.tabs(tab(9).id), nullptr);
}

TEST(SystemWindowTabController, MovingTabsPicksTheNextFreeKey) {
  SystemWindowTabController controller;
  controller.add_tab(tab(1).id, {tab(1)});                  // A
  controller.add_tab(tab(2).id, {tab(2)});                  // B
  controller.add_tab(tab(3).id, {tab(3), tab(2)});          // C beside B
  ASSERT_EQ(layout(controller), (Layout{{0, {1}}, {1, {2, 3}}}));

  controller.move_tab_to_new_window(tab(1).id);
  // Group 0 is empty after the move and disappears. The new key is one above the highest key left,
  // 1 + 1 = 2, so the gap at 0 is not filled.
  EXPECT_EQ(layout(controller), (Layout{{1, {2, 3}}, {2, {1}}}));
  controller.add_tab(tab(4).id, {tab(4)});  // a standalone D
  EXPECT_EQ(layout(controller), (Layout{{1, {2, 3}}, {2, {1}}, {3, {4}}}));

  // The only tab of the only group: key 0 again.
  SystemWindowTabController single;
  single.add_tab(tab(1).id, {tab(1)});
  single.move_tab_to_new_window(tab(1).id);
  // The old group goes before the key is chosen. With no groups left, counting starts at 0 again.
  EXPECT_EQ(layout(single), (Layout{{0, {1}}}));

  single.move_tab_to_new_window(tab(7).id);  // unknown: nothing
  EXPECT_EQ(layout(single), (Layout{{0, {1}}}));
}

TEST(SystemWindowTabController, RemovingTheLastTabRemovesTheGroup) {
  SystemWindowTabController controller;
  // One call stores the whole list as a group, including window 2, which was not added by itself.
  controller.add_tab(tab(1).id, {tab(1), tab(2)});
  controller.add_tab(tab(3).id, {tab(3)});
  EXPECT_EQ(controller.remove_tab(tab(1).id), tab(1));
  // A group that still has tabs keeps its key when one is removed.
  EXPECT_EQ(layout(controller), (Layout{{0, {2}}, {1, {3}}}));
  EXPECT_EQ(controller.remove_tab(tab(3).id), tab(3));
  EXPECT_EQ(layout(controller), (Layout{{0, {2}}}));
  EXPECT_EQ(controller.remove_tab(tab(3).id), std::nullopt);
}

TEST(SystemWindowTabController, MergeAllWindowsPutsTheWindowsGroupFirst) {
  SystemWindowTabController controller;
  controller.add_tab(tab(3).id, {tab(3)});
  controller.add_tab(tab(1).id, {tab(1), tab(2)});
  controller.merge_all_windows(tab(1).id);
  // Window 1 sits in group 1 with window 2. That group goes first and window 3 follows, all under
  // key 0.
  EXPECT_EQ(layout(controller), (Layout{{0, {1, 2, 3}}}));

  controller.merge_all_windows(tab(9).id);  // unknown: nothing
  EXPECT_EQ(layout(controller), (Layout{{0, {1, 2, 3}}}));
}

TEST(SystemWindowTabController, NeighbouringTabsWrapAround) {
  SystemWindowTabController controller;
  controller.add_tab(tab(1).id, {tab(1), tab(2), tab(3)});
  controller.add_tab(tab(4).id, {tab(4)});
  EXPECT_EQ(controller.next_tab(tab(1).id), tab(2));
  EXPECT_EQ(controller.next_tab(tab(3).id), tab(1));
  EXPECT_EQ(controller.previous_tab(tab(1).id), tab(3));
  EXPECT_EQ(controller.previous_tab(tab(2).id), tab(1));
  // A tab alone in its group is its own neighbour. Only a window in no group gives nullopt, as 9
  // does below.
  EXPECT_EQ(controller.next_tab(tab(4).id), tab(4));
  EXPECT_EQ(controller.next_tab(tab(9).id), std::nullopt);
}

TEST(DisplayId, WritesAPlainNumber) {
  EXPECT_EQ(xstd::json::to_string(display::DisplayId{0}), "0");
  EXPECT_EQ(xstd::json::to_string(display::DisplayId{1}), "1");
  EXPECT_EQ(xstd::json::from_str<display::DisplayId>("7"), display::DisplayId{7});
  // A quoted number is refused: reading accepts the same plain form that writing produces.
  EXPECT_FALSE(xstd::json::from_str<display::DisplayId>("\"7\"").has_value());
  EXPECT_EQ(fmt::format("{:?}", display::DisplayId{3}), "DisplayId(3)");
}

}  // namespace
}  // namespace zuda::app
