/*
 * Checks the order in which a TabStopMap moves focus. The stop helper creates a handle, records it
 * in a map and returns its id; walk feeds each answer back in as the focused id to obtain a whole
 * sequence. The tests build a map in a deliberate registration order and compare ids, covering
 * wrapping, filters, groups, replay into another map and the release of handles.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "zuda/focus/focus_handle_map.h"
#include "zuda/focus/tab_stop_map.h"

namespace zuda::focus {
namespace {

using ::testing::ElementsAre;

class TabStopMapTest : public ::testing::Test {
 protected:
  std::shared_ptr<FocusHandleMap> handles = std::make_shared<FocusHandleMap>();
  // Holds on to the handles that stop creates, so that their ids stay valid whatever happens to
  // the map. The last test empties it to leave the map as the only holder.
  std::vector<FocusHandle> kept;

  // With tab_stop false the handle is still inserted: Tab passes over it, but it has a place in
  // the order from which a search can start.
  FocusId stop(TabStopMap& map, std::ptrdiff_t tab_index = 0, bool tab_stop = true) {
    kept.push_back(FocusHandle(handles).tab_index(tab_index).tab_stop(tab_stop));
    map.insert(kept.back());
    return kept.back().focus_id();
  }

  // The ids Tab visits from nothing focused, `count` times.
  static std::vector<FocusId> walk(const TabStopMap& map, int count, bool forward = true) {
    std::vector<FocusId> visited;
    std::optional<FocusId> focused;
    for (int i = 0; i < count; ++i) {
      const auto handle = forward ? map.next(focused) : map.prev(focused);
      // No answer ends the walk early, so the result can be shorter than count.
      if (!handle) break;
      focused = handle->focus_id();
      visited.push_back(*focused);
    }
    return visited;
  }
};

TEST_F(TabStopMapTest, WrapsBothWaysAndSkipsNonStops) {
  TabStopMap map;
  const FocusId a = stop(map);
  stop(map, 0, false);
  const FocusId b = stop(map);
  const FocusId c = stop(map);
  stop(map, 5, false);
  // Three stops and four steps, so the last step shows the wrap. Going backwards, the non-stop
  // with index 5 is last in order and must be passed over to reach c.
  EXPECT_THAT(walk(map, 4), ElementsAre(a, b, c, a));
  EXPECT_THAT(walk(map, 4, false), ElementsAre(c, b, a, c));

  // A focused id that is not in the frame counts as nothing focused.
  EXPECT_EQ(map.next(FocusId{99, 1})->focus_id(), a);
  EXPECT_EQ(map.prev(FocusId{99, 1})->focus_id(), c);
}

TEST_F(TabStopMapTest, WithAFilterOnlyTheStopsItAcceptsCountFromAnyFocusedElement) {
  TabStopMap map;
  const FocusId before = stop(map);
  const FocusId panel = stop(map, 0, false);
  const FocusId a = stop(map);
  const FocusId b = stop(map);
  const FocusId after = stop(map);
  const TabStopMap::Within in_panel = [&](FocusId id) { return id == a || id == b; };
  // The panel is neither a stop nor accepted by the filter, yet its place still counts: the search
  // goes on from there and finds a.
  EXPECT_EQ(map.next(panel, in_panel)->focus_id(), a);
  EXPECT_EQ(map.next(b)->focus_id(), after);
  EXPECT_EQ(map.next(b, in_panel)->focus_id(), a) << "wraps inside";
  EXPECT_EQ(map.prev(a, in_panel)->focus_id(), b);
  EXPECT_EQ(map.next(before, in_panel)->focus_id(), a) << "from a focus outside: the first inside";
  EXPECT_EQ(map.prev(after, in_panel)->focus_id(), b);
  // The focused stop is subject to the filter too; it is not returned as a fallback when nothing
  // is accepted.
  EXPECT_FALSE(map.next(a, [](FocusId) { return false; }));
}

TEST_F(TabStopMapTest, NoStopsMeansNoAnswer) {
  TabStopMap empty;
  EXPECT_FALSE(empty.next(std::nullopt));
  TabStopMap map;
  const FocusId only_tracked = stop(map, 0, false);
  EXPECT_FALSE(map.next(std::nullopt));
  EXPECT_FALSE(map.prev(only_tracked));
}

TEST_F(TabStopMapTest, SingleStopReturnsItself) {
  TabStopMap map;
  const FocusId only = stop(map);
  EXPECT_EQ(map.next(only)->focus_id(), only);
  EXPECT_EQ(map.prev(only)->focus_id(), only);
}

TEST_F(TabStopMapTest, OrdersBySignedIndexThenGroupPathThenRegistration) {
  TabStopMap map;
  const FocusId two = stop(map, 2);
  const FocusId one = stop(map, 1);
  // The group takes place 1 among the outer indices, so its stops fall between one and two. Inside
  // it their own indices decide, which puts -1, 0 and 1 in the reverse of their registration.
  map.begin_group(1);
  const FocusId grouped_b = stop(map, 1);
  const FocusId grouped_a = stop(map, 0);
  const FocusId grouped_negative = stop(map, -1);
  map.end_group();
  const FocusId zero_first = stop(map, 0);
  const FocusId zero_second = stop(map, 0);
  const FocusId negative = stop(map, -1);
  EXPECT_THAT(walk(map, 8),
              ElementsAre(negative, zero_first, zero_second, one, grouped_negative, grouped_a, grouped_b, two));
}

TEST_F(TabStopMapTest, ReplayRebuildsTheOrderInAnotherFrame) {
  TabStopMap previous;
  const FocusId outer = stop(previous, 1);
  previous.begin_group(0);
  const FocusId inner = stop(previous, 5);
  previous.end_group();
  const FocusId after = stop(previous, 0);

  TabStopMap next;
  next.begin_group(-1);
  // Replay repeats the inserts and group calls inside the open group, so all the stops move under
  // -1 but keep their order among themselves. The enclosing begin and end account for the two
  // extra operations.
  next.replay(previous.operations());
  next.end_group();
  EXPECT_THAT(walk(next, 3), ElementsAre(after, inner, outer));
  EXPECT_EQ(next.operations().size(), previous.operations().size() + 2);
}

TEST_F(TabStopMapTest, ReinsertedHandleMovesOnFromItsLatestPlace) {
  TabStopMap map;
  const FocusId a = stop(map, 0);
  const FocusId b = stop(map, 1);
  // The order is now a, b, a, c: the second entry for a ties with b at index 1 and follows it by
  // registration.
  map.insert(std::move(*FocusHandle::for_id(a, handles)).tab_index(1));  // a again, after b
  const FocusId c = stop(map, 2);
  // by_id keeps the latest node of a; the earlier one stays in the order.
  EXPECT_EQ(map.next(a)->focus_id(), c);
  EXPECT_EQ(map.prev(a)->focus_id(), b);
  EXPECT_EQ(map.next(b)->focus_id(), a);
  EXPECT_EQ(map.prev(b)->focus_id(), a);
}

TEST_F(TabStopMapTest, ClearReleasesTheRecordedHandles) {
  TabStopMap map;
  const FocusId id = stop(map);
  kept.clear();
  EXPECT_TRUE(FocusHandle::for_id(id, handles).has_value());
  // The map held the last handle for the id, so clearing it makes the lookup below fail.
  map.clear();
  EXPECT_FALSE(FocusHandle::for_id(id, handles).has_value());
  EXPECT_FALSE(map.next(std::nullopt));
}

}  // namespace
}  // namespace zuda::focus
