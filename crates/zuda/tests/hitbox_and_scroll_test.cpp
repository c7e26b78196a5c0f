/*
 * Tests two pieces of pointer input as plain values, without a window: which hitboxes count as
 * hovered or scrollable for a given hit test, and how scroll deltas merge, convert to pixels and
 * print. Coalescing is driven by a table of earlier, newer and expected deltas, so a new rule can
 * be covered by adding a row.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "zuda/hitbox/hitbox.h"
#include "zuda/mouse/scroll_delta.h"

namespace zuda {
namespace {

using geometry::px;
using mouse::ScrollDelta;

ScrollDelta pixels(float x, float y) { return ScrollDelta::Pixels{px(x), px(y)}; }
ScrollDelta lines(float x, float y) { return ScrollDelta::Lines{x, y}; }

TEST(Hitbox, HoverAndScrollFollowTheHitTest) {
  // Topmost first: 7 and 3 are hovered; 5 is hit but not counted as hovered.
  hitbox::MouseHitTest hit_test;
  for (const hitbox::HitboxId id : {7, 3, 5}) hit_test.ids.push_back(id);
  // The count covers the front of the list: with 2, ids 7 and 3 are hovered, while 5 at index 2 is
  // only present, which is enough for scrolling.
  hit_test.hover_hitbox_count = 2;
  const auto box = [](hitbox::HitboxId id) { return hitbox::Hitbox{.id = id}; };
  EXPECT_TRUE(box(7).is_hovered(hit_test));
  EXPECT_TRUE(box(3).is_hovered(hit_test));
  EXPECT_FALSE(box(5).is_hovered(hit_test));
  EXPECT_TRUE(box(5).should_handle_scroll(hit_test));
  // Below an occluding hitbox: not in the hit test at all.
  EXPECT_FALSE(box(1).is_hovered(hit_test));
  EXPECT_FALSE(box(1).should_handle_scroll(hit_test));
  EXPECT_FALSE(box(7).is_hovered(hitbox::MouseHitTest{}));
}

TEST(ScrollDelta, CoalesceMergesPerAxisWhileTheDirectionHolds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    ScrollDelta earlier;
    ScrollDelta newer;
    ScrollDelta merged;
  } cases[] = {
      {pixels(3, 0), pixels(4, 0), pixels(7, 0)},
      {pixels(3, 0), pixels(-4, 0), pixels(-4, 0)},
      {pixels(2, -1), pixels(1, 1), pixels(3, 1)},
      {lines(2, -1), lines(1, -2), lines(3, -3)},
      {lines(1, 1), pixels(5, 6), pixels(5, 6)},
      {pixels(5, 6), lines(1, 1), lines(1, 1)},
      // -0 counts as negative, +0 as positive.
      {pixels(-0.0f, 0.0f), pixels(-2, -2), pixels(-2, -2)},
      {lines(nan, 1), lines(3, 1), lines(3, 2)},
  };
  // Each axis is decided alone: (2, -1) then (1, 1) adds x to 3, but y changes sign and takes the
  // newer 1. When the units differ, the newer delta replaces the earlier one whole. A NaN result
  // cannot be a row, since NaN never equals itself; it is checked after the loop.
  for (const auto& c : cases) {
    EXPECT_EQ(c.earlier.coalesce(c.newer), c.merged)
        << c.earlier.debug_text() << " then " << c.newer.debug_text() << " gave "
        << c.earlier.coalesce(c.newer).debug_text();
  }
  // NaN on the newer side is taken as it is.
  EXPECT_TRUE(std::isnan(pixels(1, 1).coalesce(pixels(nan, 1)).pixels()->x.value));
}

TEST(ScrollDelta, PixelDeltaAndDebugText) {
  // Lines are multiplied by the given line height, so 2 and -1 at 20 px become 40 and -20; pixel
  // deltas ignore it.
  EXPECT_EQ(lines(2, -1).pixel_delta(px(20)), (ScrollDelta::Pixels{px(40), px(-20)}));
  EXPECT_EQ(pixels(3, 4).pixel_delta(px(20)), (ScrollDelta::Pixels{px(3), px(4)}));
  EXPECT_EQ(pixels(1, 2.5f).debug_text(), "Pixels(Point { x: 1 px, y: 2.5 px })");
  EXPECT_EQ(lines(1, -2).debug_text(), "Lines(Point { x: 1.0, y: -2.0 })");
}

}  // namespace
}  // namespace zuda
