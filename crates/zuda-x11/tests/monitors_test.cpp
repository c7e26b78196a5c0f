/*
 * Lays out monitors with xrandr and writes desktop properties on the root window of a test X
 * server, then checks what read_monitors and read_work_area make of them. The lookups by id and by
 * point are run on the list just read, so the expected values follow from the xrandr geometry. The
 * work area test depends on order: it starts with neither property set and adds them one after the
 * other.
 */
#include "monitors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "x11_test_support.h"

// Last: Xlib's macros must not meet the headers above.
#include <X11/Xlib.h>

namespace zuda_x11 {
namespace {

TEST(Monitors, ReportsEveryActiveMonitorWithItsOriginAndFallsBackToThePrimary) {
  auto connection = open_test_connection();
  ASSERT_TRUE(connection);
  // The geometry is width in pixels/mm, height in pixels/mm, then the origin: 960 pixels by 1080
  // at x 0, and the same again at x 960. "none" ties no output to the monitor.
  ASSERT_EQ(testing::run_x_tool({"xrandr", "--setmonitor", "left", "960/254x1080/286+0+0", "none"}), 0);
  ASSERT_EQ(testing::run_x_tool({"xrandr", "--setmonitor", "right", "960/254x1080/286+960+0", "none"}), 0);
  const std::vector<Monitor> monitors = read_monitors(*connection);
  const auto right = std::ranges::find_if(monitors, [](const Monitor& each) { return each.x == 960; });
  ASSERT_NE(right, monitors.end());
  EXPECT_EQ(right->y, 0);
  EXPECT_EQ(right->width, 960u);
  EXPECT_EQ(right->height, 1080u);
  // True asks only for an existing atom and gives None otherwise, so the id has to be the atom of
  // the monitor's name.
  EXPECT_EQ(right->id, XInternAtom(connection->display(), "right", True));

  EXPECT_EQ(monitor_or_primary(monitors, right->id), *right);
  const Monitor& fallback = monitor_or_primary(monitors, 0xdead);
  EXPECT_TRUE(fallback.primary || fallback == monitors.front());
  // x 1500 falls within 960 to 1920, the right monitor; 5000 lies beyond both and gives the same
  // fallback as an unknown id.
  EXPECT_EQ(monitor_at(monitors, 1500, 500), *right);
  EXPECT_EQ(monitor_at(monitors, 5000, 5000), fallback);
}

// As a window manager keeps it: one rectangle per desktop, and the desktop
// shown.
TEST(Monitors, TheWorkAreaIsTheShownDesktopsAndNoneWithoutAWindowManagerThatSetsIt) {
  auto connection = open_test_connection();
  ASSERT_TRUE(connection);
  EXPECT_EQ(read_work_area(*connection), std::nullopt);

  const auto set = [&](xcb_atom_t property, std::vector<std::uint32_t> values) {
    xcb_change_property(connection->xcb(), XCB_PROP_MODE_REPLACE, connection->root(), property, XCB_ATOM_CARDINAL, 32,
                        static_cast<std::uint32_t>(values.size()), values.data());
    connection->flush();
  };
  set(connection->atoms().net_workarea, {0, 0, 1920, 1080, 0, 32, 1920, 1048});
  using geometry::DevicePixels;
  const geometry::Bounds<DevicePixels> first{{DevicePixels(0), DevicePixels(0)},
                                             {DevicePixels(1920), DevicePixels(1080)}};
  EXPECT_EQ(read_work_area(*connection), first) << "desktop 0 when none is named";
  set(connection->atoms().net_current_desktop, {1});
  // Desktop 1 takes the second group of four numbers, items 4 to 7: 0, 32, 1920, 1048.
  const geometry::Bounds<DevicePixels> second{{DevicePixels(0), DevicePixels(32)},
                                              {DevicePixels(1920), DevicePixels(1048)}};
  EXPECT_EQ(read_work_area(*connection), second);
  set(connection->atoms().net_current_desktop, {2});
  // Desktop 2 would need items 8 to 11, but the list holds eight numbers.
  EXPECT_EQ(read_work_area(*connection), std::nullopt) << "a desktop the list does not reach";
}

}  // namespace
}  // namespace zuda_x11
