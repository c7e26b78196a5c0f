/*
 * Checks what the platform reports about the X server's monitors. One test takes snapshots of the
 * display list before and after xrandr defines a second monitor, and compares them once the
 * platform has quit. The other reads the monitors over a plain connection and checks the frame
 * pace that follows from the refresh rate.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "monitors.h"
#include "x11_platform_support.h"
#include "zuda/platform/frame_ticker.h"

namespace zuda_x11 {
namespace {

using geometry::px;
using Bounds = geometry::Bounds<geometry::Pixels>;

struct DisplayView {
  std::uint32_t id = 0;
  Bounds bounds;
  Bounds default_bounds;
  std::optional<zuda::platform::DisplayUuid> uuid;
  friend bool operator==(const DisplayView&, const DisplayView&) = default;
};

// Copies plain values out of the displays, so that snapshots can be compared with == after the
// run.
std::vector<DisplayView> view_displays(const LinuxPlatform& platform) {
  std::vector<DisplayView> views;
  for (const auto& display : platform.displays()) {
    auto uuid = display->uuid();
    views.push_back({display->id().value, display->bounds(), display->default_bounds(),
                     uuid ? std::optional(*uuid) : std::nullopt});
  }
  return views;
}

TEST(X11Displays, AMonitorSetUpByHandAppearsAtTheNextQueryOnItsOwnOriginWithAStableId) {
  PlatformFixture f;
  std::vector<DisplayView> before;
  std::vector<DisplayView> after;
  std::vector<DisplayView> again;
  std::uint32_t primary = 0;
  f.platform->run([&] {
    before = view_displays(*f.platform);
    // 800 pixels over 200 mm by 600 pixels over 150 mm, placed at x 1920; none ties it to no
    // output.
    EXPECT_EQ(testing::run_x_tool({"xrandr", "--setmonitor", "side", "800/200x600/150+1920+0", "none"}), 0);
    after = view_displays(*f.platform);
    again = view_displays(*f.platform);
    primary = f.platform->primary_display()->id().value;
    f.platform->quit();
  });
  ASSERT_EQ(after.size(), before.size() + 1);
  EXPECT_EQ(after, again) << "ids, bounds and UUIDs stay the same";
  EXPECT_EQ(after.front().id, primary) << "the primary display comes first";
  const auto added = std::ranges::find_if(after, [&](const DisplayView& view) {
    return std::ranges::find(before, view.id, &DisplayView::id) == before.end();
  });
  // Found again by id, since its place in the list may change.
  const auto screen = std::ranges::find(after, before.front().id, &DisplayView::id);
  ASSERT_NE(added, after.end());
  ASSERT_NE(screen, after.end());
  // Starts at 0, 0 although the monitor sits at x 1920: bounds are relative to the display itself.
  EXPECT_EQ(added->bounds, (Bounds{{px(0), px(0)}, {px(800), px(600)}}));
  // 1024 x 768 clamped to the display, centred on it.
  EXPECT_EQ(added->default_bounds, (Bounds{{px(0), px(0)}, {px(800), px(600)}}));
  EXPECT_EQ(screen->bounds, (Bounds{{px(0), px(0)}, {px(1920), px(1080)}}));
  // Centred: (1920 - 1024) / 2 = 448 and (1080 - 768) / 2 = 156.
  EXPECT_EQ(screen->default_bounds, (Bounds{{px(448), px(156)}, {px(1024), px(768)}}));
  ASSERT_TRUE(added->uuid.has_value());
  EXPECT_NE(added->uuid, screen->uuid);
}

TEST(X11Displays, TheServersMonitorPacesAtSixtyFramesASecond) {
  auto connection = open_test_connection();
  ASSERT_TRUE(connection);
  const std::vector<Monitor> monitors = read_monitors(*connection);
  ASSERT_FALSE(monitors.empty());
  EXPECT_EQ(zuda::platform::FrameTicker::period_for(refresh_rate(*connection, monitors.front())),
            zuda::platform::FrameTicker::period_for(60.0f));
}

}  // namespace
}  // namespace zuda_x11
