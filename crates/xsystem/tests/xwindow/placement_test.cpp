/*
 * Checks that a window of a given size is centred on a display by halving the space left over on
 * each axis, using test displays with chosen bounds.
 */
#include <gtest/gtest.h>

#include <memory>

#include "xsystem/xwindow/placement.h"
#include "zuda/testing/test_display.h"

namespace xsystem::xwindow {
namespace {

using geometry::Bounds;
using geometry::Pixels;
using geometry::px;
using zuda::windowing::WindowBounds;

std::shared_ptr<zuda::platform::PlatformDisplay> display(float x, float y, float width, float height) {
  return std::make_shared<zuda::testing::TestDisplay>(zuda::display::DisplayId{1},
                                                      Bounds<Pixels>{{px(x), px(y)}, {px(width), px(height)}});
}

TEST(DisplayCenteredBounds, CentresOnTheDisplayWithoutClamping) {
  const geometry::Size<Pixels> size{px(800), px(600)};
  // (1440 - 800) / 2 = 320 and (900 - 600) / 2 = 150.
  EXPECT_EQ(display_centered_bounds(display(0, 0, 1440, 900), size),
            WindowBounds::windowed({{px(320), px(150)}, size}));
  // The display's own origin is added, even when negative.
  EXPECT_EQ(display_centered_bounds(display(1440, -100, 1920, 1080), size),
            WindowBounds::windowed({{px(1440 + 560), px(-100 + 240)}, size}));
  // A window larger than the display gets a negative offset, (640 - 800) / 2 = -80, and keeps its
  // size.
  EXPECT_EQ(display_centered_bounds(display(0, 0, 640, 480), size),
            WindowBounds::windowed({{px(-80), px(-60)}, size}));
  // Without a display the window goes to the origin.
  EXPECT_EQ(display_centered_bounds(nullptr, size), WindowBounds::windowed({{px(0), px(0)}, size}));
  // A panel along the top: centred below it.
  const auto paneled = std::make_shared<zuda::testing::TestDisplay>(
      zuda::display::DisplayId{1}, Bounds<Pixels>{{px(0), px(0)}, {px(1440), px(900)}},
      Bounds<Pixels>{{px(0), px(40)}, {px(1440), px(860)}});
  // The vertical centre comes from the second bounds: 40 + (860 - 600) / 2 = 170.
  EXPECT_EQ(display_centered_bounds(paneled, size), WindowBounds::windowed({{px(320), px(170)}, size}));
}

}  // namespace
}  // namespace xsystem::xwindow
