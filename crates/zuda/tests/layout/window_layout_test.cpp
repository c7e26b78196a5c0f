/*
 * Checks layout as seen through a window: rem sizes, element offsets, autoscroll requests, whole
 * element trees and the stack a solve needs. The tests work inside an update of the one window
 * their fixture opens. Some request nodes and solve them by hand; those with element trees call
 * layout_as_root and then prepaint_at, after which the probes hold each element's bounds. Trees
 * are followed by a clear of the element arena, once they are no longer needed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "app/app_fixture.h"
#include "geometry/rems.h"
#include "pixel_bounds.h"
#include "zuda/arena/element_arena.h"
#include "zuda/element/any_element.h"
#include "zuda/element/into_element.h"
#include "zuda/style/style.h"
#include "zuda/testing/styled_test_element.h"
#include "zuda/util/stack_thread.h"

namespace zuda::tests {
namespace {

using element::AnyElement;
using geometry::AvailableSpace;
using geometry::Bounds;
using geometry::Pixels;
using geometry::Point;
using geometry::px;
using geometry::Size;
using layout::LayoutId;
using style::Style;
using zuda::testing::BoundsProbe;
using zuda::testing::StyledTestElement;
using window::Window;

Size<AvailableSpace> definite_space(float width, float height) { return {px(width), px(height)}; }

struct WindowFixture : AppFixture {
  windowing::AnyWindowHandle handle = open_window("layout");

  template <typename F>
  auto in_window(F f) {
    return *update_window(handle, std::move(f));
  }
};

// The bounds of a node styled `style` alone in a root, solved in 500 × 500.
Bounds<Pixels> laid_out(Window& window, App& app, const Style& style) {
  const LayoutId node = window.request_layout(style, std::optional<LayoutId>(), app);
  // The node is placed under a root of its own, so that the space of 500 × 500 goes to the root
  // and the node keeps the size its style gives.
  const LayoutId root = window.request_layout(Style{}, std::optional(node), app);
  window.compute_layout(root, definite_space(500, 500), app);
  return window.layout_bounds(node);
}

TEST(WindowLayout, RemSizeIsTheInnermostPushElseTheWindows) {
  WindowFixture f;
  f.in_window([](Window& window, App& app) {
    Style one_rem;
    one_rem.size = {geometry::rems(1), geometry::rems(1)};
    EXPECT_EQ(window.rem_size(), px(16));
    // The layout has to run inside the closure, because the push lasts only that long. The bounds
    // that come back are plain pixels, so they can be checked after the push has ended: 1 rem
    // gives 20 px here and 16 px below.
    const Bounds<Pixels> pushed = window.with_rem_size(px(20), [&] {
      EXPECT_EQ(window.rem_size(), px(20));
      EXPECT_EQ(window.root_rem_size(), px(16));
      return laid_out(window, app, one_rem);
    });
    EXPECT_EQ(pushed.size, (Size<Pixels>{px(20), px(20)}));
    EXPECT_EQ(window.rem_size(), px(16));
    EXPECT_EQ(laid_out(window, app, one_rem).size, (Size<Pixels>{px(16), px(16)}));
    // An absent size pushes nothing, so the window's own 16 px stays in force.
    window.with_rem_size(std::nullopt, [&] { EXPECT_EQ(window.rem_size(), px(16)); });
  });
}

TEST(WindowLayout, BoundsMoveWithTheElementOffset) {
  WindowFixture f;
  f.in_window([](Window& window, App& app) {
    Style placed = Style{};
    placed.size = {px(30), px(20)};
    placed.margin.left = px(3);
    placed.margin.top = px(4);
    const LayoutId node = window.request_layout(placed, std::optional<LayoutId>(), app);
    const LayoutId root = window.request_layout(Style{}, std::optional(node), app);
    window.compute_layout(root, definite_space(500, 500), app);
    EXPECT_EQ(window.layout_bounds(node), bounds(3, 4, 30, 20));

    // The node is solved once; the offset is added when its bounds are read. Nested offsets add
    // up, so x is 100 + 10 + 3 of margin = 113 and y is 100 + 5 + 4 = 109. The absolute offset
    // replaces the outer 100 instead, giving 20 + 3 = 23 and 20 + 4 = 24.
    window.with_element_offset({px(100), px(100)}, [&] {
      window.with_element_offset({px(10), px(5)}, [&] { EXPECT_EQ(window.layout_bounds(node), bounds(113, 109, 30, 20)); });
      window.with_absolute_element_offset({px(20), px(20)},
                                          [&] { EXPECT_EQ(window.layout_bounds(node), bounds(23, 24, 30, 20)); });
      window.with_element_offset({px(0), px(0)}, [&] {
        EXPECT_EQ(window.element_offset(), (Point<Pixels>{px(100), px(100)}));
      });
    });
    // Each scope restores the offset it found, so the origin is back once the outermost one ends.
    EXPECT_EQ(window.element_offset(), (Point<Pixels>{}));
  });
}

// Requests replace each other and do not merge: a union of the two would start at y 0 and be 60 px
// tall. Drawing uses the request up, so it cannot carry over into a later frame.
TEST(WindowLayout, TheLastAutoscrollRequestWinsUntilTheNextDraw) {
  WindowFixture f;
  f.in_window([](Window& window, App& app) {
    window.request_autoscroll(bounds(0, 0, 10, 10));
    window.request_autoscroll(bounds(0, 50, 10, 10));
    EXPECT_EQ(window.requested_autoscroll(), std::optional(bounds(0, 50, 10, 10)));
    window.draw(app);
    EXPECT_EQ(window.requested_autoscroll(), std::nullopt);
  });
}

// Call this last, when the elements are done with, since clearing ends the life of what the arena
// holds. The probes are shared pointers made apart from it, which is why the deep chain below can
// still read its probe afterwards.
void clear_element_arena() {
  arena::ELEMENT_ARENA.with_borrow_mut([](arena::Arena& arena) { arena.clear(); });
}

TEST(WindowLayout, AStyledElementTreeLaysOutThroughTheElementProtocol) {
  WindowFixture f;
  f.in_window([](Window& window, App& app) {
    // A 300 × 100 row with 10 of padding and gaps: a 50 wide cell, then a
    // growing two-column grid of two cells.
    Style row;
    row.display = style::Display::Flex;
    row.size = {px(300), px(100)};
    row.padding = geometry::Edges<geometry::DefiniteLength>::all(px(10));
    row.gap.width = px(10);
    Style fixed;
    fixed.size.width = px(50);
    Style grid;
    grid.display = style::Display::Grid;
    grid.grid_cols = 2;
    grid.flex_grow = 1;

    std::vector<BoundsProbe> probes;
    // Each probe gets its own allocation. Filling the vector with copies of one pointer would make
    // the four elements write to the same place.
    for (int i = 0; i < 4; ++i) probes.push_back(std::make_shared<std::optional<Bounds<Pixels>>>());
    AnyElement root = element::into_any_element(
        StyledTestElement(row)
            .report_bounds(probes[0])
            .child(StyledTestElement(fixed).report_bounds(probes[1]))
            .child(StyledTestElement(grid)
                       .child(StyledTestElement(Style{}).report_bounds(probes[2]))
                       .child(StyledTestElement(Style{}).report_bounds(probes[3]))));

    // The answer is the row's own size, not the 800 × 600 on offer.
    EXPECT_EQ(root.layout_as_root(definite_space(800, 600), window, app), (Size<Pixels>{px(300), px(100)}));
    (void)root.prepaint_at({px(5), px(5)}, window, app);
    // The row lies at 5, and its padding of 10 puts the fixed cell at 15 with 280 × 80 inside. The
    // grid starts at 15 + 50 + 10 = 75 and grows into the remaining 220, so its columns are 110
    // wide and start at 75 and 185. The gap is set on the row alone, so the two columns touch.
    const std::vector<std::optional<Bounds<Pixels>>> expected = {
        bounds(5, 5, 300, 100), bounds(15, 15, 50, 80), bounds(75, 15, 110, 80), bounds(185, 15, 110, 80)};
    // An element that never reported leaves its probe empty, which compares unequal and fails
    // here.
    for (std::size_t i = 0; i < probes.size(); ++i) EXPECT_EQ(*probes[i], expected[i]) << "element " << i;
    clear_element_arena();
  });
}

TEST(WindowLayout, AFiftyThousandDeepChainLaysOutOnTheInterfaceThread) {
  constexpr int kDepth = 50'000;
  // The fixture is created inside the call, so building, laying out, prepainting and destroying
  // the tree all have to fit the interface thread's stack size.
  const std::optional<Bounds<Pixels>> innermost = util::run_with_stack(util::kInterfaceThreadStackSize, [] {
    WindowFixture f;
    return f.in_window([](Window& window, App& app) {
      Style padded;
      padded.padding.left = px(1);
      BoundsProbe probe = std::make_shared<std::optional<Bounds<Pixels>>>();
      Style leaf;
      leaf.size.height = px(3);
      StyledTestElement chain = StyledTestElement(leaf).report_bounds(probe);
      // Builds from the inside out, moving the chain so far into a new parent each time. It counts
      // from 1 because the leaf is one of the kDepth elements, which leaves 49,999 padded ones
      // around it.
      for (int level = 1; level < kDepth; ++level) chain = StyledTestElement(padded).child(std::move(chain));
      AnyElement root = element::into_any_element(std::move(chain));
      (void)root.layout_as_root(definite_space(60'000, 100), window, app);
      (void)root.prepaint_at({}, window, app);
      clear_element_arena();
      return *probe;
    });
  });
  // Each padded level shifts the leaf by 1 px, so it starts at 49,999 and has 60,000 - 49,999 =
  // 10,001 px of width left. The space is wider than the chain is deep so that the padding does
  // not use it all up.
  EXPECT_EQ(innermost, bounds(kDepth - 1, 0, 60'000 - (kDepth - 1), 3));
}

TEST(WindowLayoutDeathTest, LayoutOnAThreadWithASmallStackStopsWithAMessage) {
  WindowFixture f;
  EXPECT_DEATH(f.in_window([](Window& window, App& app) {
    const LayoutId root = window.request_layout(Style{}, std::optional<LayoutId>(), app);
    // 96 << 10 is 98,304 bytes, below the 131,072 the message names, so the solve has to stop
    // however little of the stack is in use. The node is requested outside, on the ordinary stack,
    // so only the solve meets the small one.
    util::run_with_stack(std::size_t{96} << 10, [&] { window.compute_layout(root, definite_space(10, 10), app); });
  }),
               "layout needs at least 131072 bytes of stack and only [0-9]+ remain on this thread");
}

}  // namespace
}  // namespace zuda::tests
