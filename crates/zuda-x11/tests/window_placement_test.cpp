/*
 * Checks where a new window is placed, as plain calculation with no X server. Each case hands
 * `place_window` a request in logical pixels, the monitors, an optional work area and a scale, and
 * compares the answer with exact device pixels. The table then checks the general rules again
 * through the same monitor and work area lookups, so a mistyped expectation can't pass unnoticed.
 * A separate test covers a minimum size that the work area can't hold.
 */
#include "window_placement.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace zuda_x11 {
namespace {

using geometry::DevicePixels;
using geometry::px;

DeviceBounds device(int x, int y, int width, int height) {
  return {{DevicePixels(x), DevicePixels(y)}, {DevicePixels(width), DevicePixels(height)}};
}

geometry::Bounds<geometry::Pixels> logical(float x, float y, float width, float height) {
  return {{px(x), px(y)}, {px(width), px(height)}};
}

// Edges that touch count as inside, so a window filling its work area exactly passes.
bool inside(const DeviceBounds& inner, const DeviceBounds& outer) {
  return inner.origin.x >= outer.origin.x && inner.origin.y >= outer.origin.y &&
         inner.origin.x + inner.size.width <= outer.origin.x + outer.size.width &&
         inner.origin.y + inner.size.height <= outer.origin.y + outer.size.height;
}

// A 1920 × 1080 primary monitor with a 1280 × 1024 one to its right.
const Monitor kLeft{.id = 11, .x = 0, .y = 0, .width = 1920, .height = 1080, .primary = true};
const Monitor kRight{.id = 12, .x = 1920, .y = 0, .width = 1280, .height = 1024};
// The main window's smallest size.
const geometry::Size<geometry::Pixels> kMinSize{px(800), px(200)};

TEST(WindowPlacement, EveryWindowOpensInsideItsMonitorsWorkAreaAndAtLeastAtItsMinimumSize) {
  const struct {
    std::string_view what;
    std::vector<Monitor> monitors;
    // Without a value the whole monitor is the work area. A value that leaves nothing of the
    // chosen monitor is ignored too: an area ending at x = 1920 doesn't pull a window off the
    // monitor that starts there.
    std::optional<DeviceBounds> work_area;  // _NET_WORKAREA
    float scale;
    // Bounds, monitor id and minimum size. The bounds count from the monitor's own corner: x = 100
    // on the right monitor becomes 1920 + 100 = 2020.
    WindowPlacementRequest request;
    DeviceBounds placed;
  } cases[] = {
      // A fresh profile: 900 × 576 centred on the display's logical area.
      {"fresh profile at scale 1", {kLeft}, std::nullopt, 1.0f,
       {logical(510, 252, 900, 576), std::nullopt, kMinSize}, device(510, 252, 900, 576)},
      // 960 × 540 logical: centred at y = -18, taller than the screen.
      {"fresh profile at scale 2", {kLeft}, std::nullopt, 2.0f,
       {logical(30, -18, 900, 576), std::nullopt, kMinSize}, device(60, 0, 1800, 1080)},
      // A 32-pixel panel along the top: 960 × 524 logical from y = 16.
      {"fresh profile at scale 2 under a panel", {kLeft}, device(0, 32, 1920, 1048), 2.0f,
       {logical(30, -10, 900, 576), std::nullopt, kMinSize}, device(60, 32, 1800, 1048)},
      {"fresh profile at scale 1.5", {kLeft}, std::nullopt, 1.5f,
       {logical(190, 72, 900, 576), std::nullopt, kMinSize}, device(285, 108, 1350, 864)},
      {"saved at scale 1, opened at 2", {kLeft}, std::nullopt, 2.0f,
       {logical(100, 80, 1020, 696), std::nullopt, kMinSize}, device(0, 0, 1920, 1080)},
      {"saved at scale 2, opened at 1", {kLeft}, std::nullopt, 1.0f,
       {logical(60, 40, 840, 480), std::nullopt, kMinSize}, device(60, 40, 840, 480)},
      {"saved near the far corner at scale 1, opened at 2", {kLeft}, std::nullopt, 2.0f,
       {logical(700, 400, 820, 500), std::nullopt, kMinSize}, device(280, 80, 1640, 1000)},
      {"saved on the right monitor, which is there", {kLeft, kRight}, std::nullopt, 1.0f,
       {logical(100, 100, 900, 600), 12, kMinSize}, device(2020, 100, 900, 600)},
      {"saved past the right monitor's bottom", {kLeft, kRight}, std::nullopt, 1.0f,
       {logical(300, 700, 900, 600), 12, kMinSize}, device(2220, 424, 900, 600)},
      {"saved on a monitor that is gone", {kLeft}, std::nullopt, 1.0f,
       {logical(1500, 600, 1000, 700), 12, kMinSize}, device(920, 380, 1000, 700)},
      {"larger than the work area", {kLeft}, device(0, 32, 1920, 1048), 1.0f,
       {logical(-50, -50, 4000, 3000), std::nullopt, kMinSize}, device(0, 32, 1920, 1048)},
      {"a work area over both monitors", {kLeft, kRight}, device(0, 0, 3200, 1040), 1.0f,
       {logical(0, 0, 1200, 1200), 12, kMinSize}, device(1920, 0, 1200, 1024)},
      {"a work area that leaves none of the monitor", {kLeft, kRight}, device(0, 0, 1920, 1040), 1.0f,
       {logical(100, 100, 900, 600), 12, kMinSize}, device(2020, 100, 900, 600)},
      {"no minimum size", {kLeft}, std::nullopt, 2.0f,
       {logical(-20, 10, 100, 50), std::nullopt, std::nullopt}, device(0, 20, 200, 100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Bounds are scaled, cut to the work area's size, then moved back inside. Near the far corner
    // at scale 2, (700, 400) 820 x 500 becomes (1400, 800) 1640 x 1000; it fits but sticks out, so
    // it moves to 1920 - 1640 = 280 and 1080 - 1000 = 80.
    const DeviceBounds placed = place_window(c.request, c.monitors, c.work_area, c.scale);
    EXPECT_EQ(placed, c.placed);
    // A request with no monitor id, or with one that isn't in the list such as 12 beside `kLeft`
    // alone, falls back to the primary monitor.
    const Monitor& monitor = monitor_or_primary(c.monitors, c.request.display);
    EXPECT_TRUE(inside(placed, monitor_work_area(monitor, c.work_area)));
    if (c.request.min_size) {
      // The minimum is logical as well: 800 x 200 at scale 2 asks for at least 1600 x 400 device
      // pixels.
      EXPECT_GE(placed.size.width, device_length(c.request.min_size->width, c.scale));
      EXPECT_GE(placed.size.height, device_length(c.request.min_size->height, c.scale));
    }
  }
}

// Where even the minimum size does not fit, the minimum wins and the window
// starts at the work area's corner, so its title bar stays reachable.
TEST(WindowPlacement, AMinimumSizeLargerThanTheWorkAreaKeepsTheMinimumFromTheCorner) {
  const Monitor small{.id = 1, .x = 0, .y = 0, .width = 1024, .height = 600, .primary = true};
  const DeviceBounds placed =
      place_window({logical(100, 50, 900, 576), std::nullopt, kMinSize}, {small}, device(0, 24, 1024, 576), 2.0f);
  // The request scales to 1800 x 1152 and the minimum to 1600 x 400. The width stops at 1600
  // although the area has only 1024, while the height can shrink to the area's 576 because that is
  // still above 400.
  EXPECT_EQ(placed, device(0, 24, 1600, 576));
}

}  // namespace
}  // namespace zuda_x11
