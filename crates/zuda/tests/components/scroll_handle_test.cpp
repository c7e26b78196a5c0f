/*
 * Checks how a scroll handle keeps and moves its offset, with no window or element around it. The
 * tests take the place of layout: they write the viewport, the child bounds, the overflow and the
 * pending active item straight into the shared state, then call the handle and read the offset
 * back. Offsets turn negative as the content moves up. A pending item is used up once its child's
 * bounds are known and stays pending until then.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "zuda/components/scroll_handle.h"

namespace zuda::tests {
namespace {

using components::ScrollActiveItem;
using components::ScrollHandle;
using components::ScrollStrategy;
using geometry::Pixels;
using geometry::Point;
using geometry::px;
using xlayout::Overflow;

geometry::Bounds<Pixels> bounds(float x, float y, float width, float height) { return {{px(x), px(y)}, {px(width), px(height)}}; }
Point<Pixels> at(float x, float y) { return {px(x), px(y)}; }

TEST(ScrollHandle, AFreshHandleIsAtRestAndCopiesShareOneOffset) {
  ScrollHandle handle;
  EXPECT_EQ(handle.offset(), at(0, 0));
  EXPECT_EQ(handle.viewport(), bounds(0, 0, 0, 0));
  EXPECT_EQ(handle.max_offset(), (geometry::Size<Pixels>{}));
  EXPECT_EQ(handle.content_size(), (geometry::Size<Pixels>{}));

  ScrollHandle copy = handle;
  copy.set_offset(at(15, 30));  // a positive offset is kept for the element to clamp
  EXPECT_EQ(handle.offset(), at(15, 30));
  // Equality follows the shared state and not the values: a copy equals its source, while a
  // separate fresh handle does not.
  EXPECT_EQ(copy, handle);
  EXPECT_FALSE(ScrollHandle() == handle);

  // The content reaches the viewport plus the maximum.
  handle.state().borrow_mut()->bounds = bounds(0, 0, 100, 50);
  handle.state().borrow_mut()->max_offset = {px(10), px(200)};
  EXPECT_EQ(copy.content_size(), (geometry::Size<Pixels>{px(110), px(250)}));
}

TEST(ScrollHandle, TheActiveItemMovesTheOffsetOnceItsChildExists) {
  // A 100 × 100 viewport at (0, 0), children 40 high stacked from y = 0.
  const struct {
    const char* name;
    ScrollStrategy strategy;
    Point<Overflow> overflow;
    std::size_t index;
    Point<Pixels> offset;
    Point<Pixels> expected;
  } cases[] = {
      {"below the viewport: its bottom aligns", ScrollStrategy::FirstVisible, {Overflow::Visible, Overflow::Scroll},
       3, at(0, 0), at(0, -60)},
      {"above the viewport: its top aligns", ScrollStrategy::FirstVisible, {Overflow::Visible, Overflow::Scroll}, 1,
       at(0, -100), at(0, -40)},
      {"fully visible: no move", ScrollStrategy::FirstVisible, {Overflow::Visible, Overflow::Scroll}, 1, at(0, -20),
       at(0, -20)},
      {"first visible without vertical scrolling: no move", ScrollStrategy::FirstVisible,
       {Overflow::Visible, Overflow::Hidden}, 3, at(0, 0), at(0, 0)},
      {"top moves even without scrolling", ScrollStrategy::Top, {Overflow::Visible, Overflow::Visible}, 2, at(0, 0),
       at(0, -80)},
      {"horizontal only when x scrolls", ScrollStrategy::Top, {Overflow::Scroll, Overflow::Visible}, 1, at(-500, 0),
       at(0, -40)},
  };
  // Child 3 spans y = 120 to 160, so bringing its bottom to 100 takes an offset of -60. Child 1
  // spans 40 to 80: its top aligns at -40, and at -20 it already shows at 20 to 60.
  for (const auto& c : cases) {
    ScrollHandle handle;
    {
      // The inner block ends this mutable borrow before the handle's own methods go to the same
      // state.
      auto state = handle.state().borrow_mut();
      state->bounds = bounds(0, 0, 100, 100);
      for (int i = 0; i < 4; ++i) state->child_bounds.push_back(bounds(0, 40.0f * i, 100, 40));
      state->overflow = c.overflow;
      state->active_item = ScrollActiveItem{c.index, c.strategy};
    }
    handle.set_offset(c.offset);
    handle.scroll_to_active_item();
    EXPECT_EQ(handle.offset(), c.expected) << c.name;
    // The request is cleared even where the offset did not have to move, so a later call does not
    // scroll again.
    EXPECT_FALSE(handle.state().borrow()->active_item.has_value()) << c.name;
  }
}

TEST(ScrollHandle, AnActiveItemPastTheChildrenWaitsForItsChild) {
  ScrollHandle handle;
  handle.state().borrow_mut()->bounds = bounds(0, 0, 100, 100);
  handle.state().borrow_mut()->active_item = ScrollActiveItem{1, ScrollStrategy::Top};
  // Index 1 is asked for while just child 0 exists, so the call must leave both the offset and the
  // request alone.
  handle.state().borrow_mut()->child_bounds = {bounds(0, 0, 100, 40)};
  handle.scroll_to_active_item();
  EXPECT_EQ(handle.offset(), at(0, 0));
  EXPECT_TRUE(handle.state().borrow()->active_item.has_value());

  handle.state().borrow_mut()->child_bounds.push_back(bounds(0, 40, 100, 40));
  handle.scroll_to_active_item();
  EXPECT_EQ(handle.offset(), at(0, -40));
  EXPECT_FALSE(handle.state().borrow()->active_item.has_value());
}

TEST(ScrollHandle, TheUniformListHandleSharesItsBaseHandle) {
  const components::UniformListScrollHandle list;
  // Each call to scroll_handle() must reach the same state, or the offset set here would be lost
  // before the next line reads it.
  list.scroll_handle().set_offset(at(0, -12));
  EXPECT_EQ(list.scroll_handle().offset(), at(0, -12));
}

}  // namespace
}  // namespace zuda::tests
