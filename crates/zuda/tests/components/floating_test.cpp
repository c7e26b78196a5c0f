// Anchored, deferred and canvas elements, drawn in a real window.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "components/box_fixture.h"
#include "geometry/length.h"
#include "zuda/components/anchored.h"
#include "zuda/components/canvas.h"
#include "zuda/components/deferred.h"
#include "zuda/components/div.h"
#include "zuda/window/window.h"

namespace zuda::tests {
namespace {

using components::Div;
using geometry::Bounds;
using geometry::Pixels;
using geometry::px;
using window::Window;

color::Hsla hue(float h) { return {h, 1.0f, 0.5f, 1.0f}; }

// The painted quads of colour `colour`, in logical pixels, in paint order.
std::vector<Bounds<Pixels>> painted(BoxFixture& f, color::Hsla colour) {
  // Quads are stored in scaled pixels. Dividing by the window's scale factor lets the tests
  // compare against layout numbers on a display of any scale.
  return f.in_window([&](Window& window, App&) {
    std::vector<Bounds<Pixels>> found;
    const float scale = window.scale_factor();
    for (const scene::Quad& quad : window.rendered_frame().scene.quads()) {
      if (quad.fill.color != colour) continue;
      found.push_back({{px(quad.bounds.origin.x.value / scale), px(quad.bounds.origin.y.value / scale)},
                       {px(quad.bounds.size.width.value / scale), px(quad.bounds.size.height.value / scale)}});
    }
    return found;
  });
}

//-----------------------------------------------------------------------------
// Anchored
//-----------------------------------------------------------------------------

TEST(Anchored, KeepsTheBlockInsideTheWindow) {
  BoxFixture f;
  const geometry::Size<Pixels> window = f.in_window([](Window& window, App&) { return window.viewport_size(); });
  const float w = window.width.value;
  const geometry::Edges<Pixels> margin{px(8), px(8), px(8), px(8)};
  using Make = std::function<components::Anchored()>;
  const auto at = [](float x) { return components::anchored().position({px(x), px(10)}); };
  // With w the window width, a block of 100 at w - 90 ends at w + 10; to end at w - 8 it must
  // start at w - 108. At w - 50 without snapping it flips, so its right edge lands on the anchor
  // and it starts at w - 150. A block of w - 10 at w / 2 fits on neither side, so it is pushed
  // until its right edge meets the window's, at x 10. When the block is wider than the window, the
  // left margin wins over the right.
  const struct {
    const char* name;
    Make anchored;
    float width;
    float expected_x;
  } cases[] = {
      {"10 px past the right edge moves 18 px left", [&] { return at(w - 90).snap_to_window_with_margin(margin); }, 100, w - 108},
      {"left at -5 moves to the margin", [&] { return at(-5).snap_to_window_with_margin(margin); }, 100, 8},
      {"wider than the window ends at the left margin", [&] { return at(0).snap_to_window_with_margin(margin); }, w + 50, 8},
      {"top-left flips to top-right when that fits", [&] { return at(w - 50); }, 100, w - 150},
      {"neither corner fits: pushed left to the edge", [&] { return at(w / 2); }, w - 10, 10},
      {"a fraction rounds half away from zero", [&] { return at(10.5f).snap_to_window(); }, 100, 11},
      {"and below half down", [&] { return at(10.4f).snap_to_window(); }, 100, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    f.draw([&](Window&, App&) {
      return components::div().child(c.anchored().child(std::move(sized_box(c.width, 20)).bg(hue(0.3f))));
    });
    const std::vector<Bounds<Pixels>> block = painted(f, hue(0.3f));
    ASSERT_EQ(block.size(), 1u);
    EXPECT_EQ(block[0].origin.x.value, c.expected_x);
    // The cases vary x alone, so a correction on that axis must leave y where it was.
    EXPECT_EQ(block[0].origin.y.value, 10.0f);
  }
}

TEST(Anchored, FlipsUpWhenTheBlockPassesTheBottom) {
  BoxFixture f;
  const float h = f.in_window([](Window& window, App&) { return window.viewport_size().height.value; });
  f.draw([&](Window&, App&) {
    return components::div().child(components::anchored().position({px(10), px(h - 10)}).child(std::move(sized_box(30, 40)).bg(hue(0.3f))));
  });
  // The block of 40 at h - 10 would pass the bottom by 30. Flipped, its bottom edge sits on the
  // anchor, so its top is at h - 50; merely pushing it up to the edge would give h - 40.
  EXPECT_EQ(painted(f, hue(0.3f)).at(0).origin.y.value, h - 50);
}

TEST(Anchored, WithoutChildrenDrawsNothing) {
  BoxFixture f;
  f.draw([](Window&, App&) { return components::div().child(components::anchored().position({px(10), px(10)})); });
  EXPECT_TRUE(f.quads().empty());
}

//-----------------------------------------------------------------------------
// Deferred
//-----------------------------------------------------------------------------

TEST(Deferred, DrawsAboveLaterSiblingsAtItsLayoutPosition) {
  BoxFixture f;
  f.draw([](Window&, App&) {
    return std::move(components::div().stack_v())
        .child(std::move(sized_box(10, 10)).bg(hue(0.1f)))
        .child(components::div().child(components::deferred(std::move(sized_box(20, 20)).bg(hue(0.2f)))))
        .child(std::move(sized_box(10, 10)).bg(hue(0.3f)));
  });
  std::vector<color::Hsla> order;
  for (const scene::Quad& quad : f.quads()) order.push_back(quad.fill.color);
  // The deferred box is second in the tree but painted last, after its later sibling.
  EXPECT_EQ(order, (std::vector<color::Hsla>{hue(0.1f), hue(0.3f), hue(0.2f)}));
  const Bounds<Pixels> deferred = painted(f, hue(0.2f)).at(0);
  const Bounds<Pixels> first = painted(f, hue(0.1f)).at(0);
  // Deferring changes the paint order and not the place: the box still sits right below the first
  // one, which is 10 tall.
  EXPECT_EQ(deferred.origin.y.value, first.origin.y.value + 10);
}

TEST(Deferred, LowerPrioritiesFirstEqualOnesInDeferralOrder) {
  BoxFixture f;
  f.draw([](Window&, App&) {
    return components::div()
        .child(components::deferred(std::move(sized_box(5, 5)).bg(hue(0.1f))).with_priority(1))
        .child(components::deferred(std::move(sized_box(5, 5)).bg(hue(0.2f))))
        .child(components::deferred(std::move(sized_box(5, 5)).bg(hue(0.3f))));
  });
  std::vector<color::Hsla> order;
  for (const scene::Quad& quad : f.quads()) order.push_back(quad.fill.color);
  // The box with priority 1 comes first in the tree and last in paint. The other two set no
  // priority, rank below it and keep their tree order.
  EXPECT_EQ(order, (std::vector<color::Hsla>{hue(0.2f), hue(0.3f), hue(0.1f)}));
}

//-----------------------------------------------------------------------------
// Canvas
//-----------------------------------------------------------------------------

struct CanvasCalls {
  // The optionals stay empty until the matching callback runs, so a test can tell a call that
  // never came from one with zero bounds.
  std::optional<Bounds<Pixels>> prepainted;
  std::optional<Bounds<Pixels>> painted;
  std::optional<int> received;
  std::size_t quads_before = 0;
  std::size_t shadows_before = 0;
};

// The callbacks keep a reference to calls, so it must outlive each draw of the canvas. Every layer
// has its own hue, which lets a test read the paint order from the quads' colours.
components::Canvas<int> recording_canvas(CanvasCalls& calls) {
  components::Canvas<int> canvas(
      [&calls](const Bounds<Pixels>& bounds, Window&, App&) {
        calls.prepainted = bounds;
        // Prepaint's return value is handed to the paint callback as value; 7 is just a number to
        // recognise there.
        return 7;
      },
      [&calls](const Bounds<Pixels>& bounds, int value, Window& window, App&) {
        calls.painted = bounds;
        calls.received = value;
        // Counted before the callback adds its own quad, so the numbers show what the canvas had
        // already painted by then. The frame is still being built, hence next_frame.
        calls.quads_before = window.next_frame().scene.quads().size();
        calls.shadows_before = window.next_frame().scene.shadows().size();
        window.paint_quad({.bounds = bounds, .background = scene::Fill::from(hue(0.5f))});
      });
  // A relative size of 1 fills the parent, so the canvas takes on the bounds of the box around it,
  // border included.
  canvas.style().size.width = geometry::Length(geometry::relative(1.0f));
  canvas.style().size.height = geometry::Length(geometry::relative(1.0f));
  canvas.style().background = style::Background(hue(0.1f));
  canvas.style().box_shadow = style::BoxShadows{style::BoxShadow{.blur_radius = px(2), .color = hue(0.2f)}};
  canvas.style().border_widths = {px(1), px(1), px(1), px(1)};
  canvas.style().border_color = hue(0.3f);
  return canvas;
}

TEST(Canvas, PaintsItsCallbackBetweenTheBackgroundAndTheBorder) {
  BoxFixture f;
  CanvasCalls calls;
  f.draw([&](Window&, App&) { return components::div().child(box_at(20, 30, 60, 40).child(recording_canvas(calls))); });
  const Bounds<Pixels> box{{px(20), px(30)}, {px(60), px(40)}};
  EXPECT_EQ(calls.prepainted, box);
  EXPECT_EQ(calls.painted, box);
  EXPECT_EQ(calls.received, 7);
  // Just one quad so far means the background is down and the border is not.
  EXPECT_EQ(calls.quads_before, 1u) << "the background";
  EXPECT_EQ(calls.shadows_before, 1u);
  std::vector<color::Hsla> order;
  for (const scene::Quad& quad : f.quads()) order.push_back(quad.fill.color);
  // At least three, not exactly: the check does not depend on how many quads a border is made of.
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order[0], hue(0.1f));
  EXPECT_EQ(order[1], hue(0.5f));
  EXPECT_NE(order[2], hue(0.5f)) << "the border comes after";
}

TEST(Canvas, WithoutAPrepaintResultPaintsNothing) {
  BoxFixture f;
  CanvasCalls calls;
  f.draw([&](Window&, App&) {
    // Replacing the prepaint callback with null leaves no int to hand on, so the paint callback
    // cannot run, and the canvas skips its own background, shadow and border as well.
    return box_at(20, 30, 60, 40).child(recording_canvas(calls).on_prepaint(nullptr));
  });
  EXPECT_FALSE(calls.painted.has_value());
  EXPECT_TRUE(f.quads().empty()) << "not even the background";
}

}  // namespace
}  // namespace zuda::tests
