// Windows whose background shows through: an ARGB visual when a compositor
// runs, else opaque.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "window_surface.h"
#include "x11_test_support.h"
#include "x11_window.h"
#include "xlog/testing/log_capture.h"
#include "zuda_gl/testing/gl_test_device.h"
#include "zuda_x11/linux_platform.h"

namespace zuda_x11 {
namespace {

using zuda::windowing::WindowBackgroundAppearance;

// Owns _NET_WM_CM_S0 on the test's server, as a compositing manager does,
// until it is destroyed.
class StandInCompositor {
 public:
  // The window is input-only, 1 by 1 and never mapped, because it exists just to own the
  // selection. xcb buffers requests, so without the flush the platform's separate connection might
  // not find an owner.
  explicit StandInCompositor(XConnection& connection) : connection_(connection), owner_(xcb_generate_id(connection.xcb())) {
    xcb_connection_t* xcb = connection_.xcb();
    xcb_create_window(xcb, XCB_COPY_FROM_PARENT, owner_, connection_.root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(xcb, owner_, connection_.atoms().net_wm_cm_s0, XCB_CURRENT_TIME);
    connection_.flush();
  }
  ~StandInCompositor() {
    xcb_destroy_window(connection_.xcb(), owner_);
    connection_.flush();
  }
  // A copy would destroy the same window a second time.
  StandInCompositor(const StandInCompositor&) = delete;
  StandInCompositor& operator=(const StandInCompositor&) = delete;

 private:
  XConnection& connection_;
  xcb_window_t owner_;
};

// Gives 0 when the window cannot be queried; the test expects 24 or 32, so that shows up as a
// mismatch. Freeing a null reply does nothing.
std::uint8_t depth_of(const XConnection& probe, xcb_window_t window) {
  xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(probe.xcb(), xcb_get_geometry(probe.xcb(), window), nullptr);
  const std::uint8_t depth = reply == nullptr ? 0 : reply->depth;
  std::free(reply);
  return depth;
}

struct SeeThroughRoot {
  static constexpr std::string_view type_name = "zuda_x11::SeeThroughRoot";
};

// Opens one window for each pairing of background and compositor in the table, then asks the
// server for its depth and checks which debug message explains the outcome.
TEST(SeeThroughWindow, AnArgbVisualOnlyForABackgroundThatShowsThroughWithACompositorRunning) {
  auto probe = open_test_connection();
  ASSERT_TRUE(probe);
  zuda_gl::testing::set_up_test_rendering();
  auto platform = LinuxPlatform::open({});
  ASSERT_TRUE(platform) << platform.error().report();

  // Whether EGL offers an ARGB window configuration on this server at all
  // (Mesa under Xvfb may not): without one every window stays opaque.
  const EGLDisplay egl = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, probe->display(), nullptr);
  ASSERT_EQ(eglInitialize(egl, nullptr, nullptr), EGL_TRUE);
  const bool offered = see_through_target(offered_window_configs(egl, *probe->screen())).has_value();
  eglTerminate(egl);
  // 32 bits are 24 of colour and 8 of alpha; without an ARGB configuration the expected depth
  // falls back to 24.
  const std::uint8_t see_through_depth = offered ? 32 : 24;

  struct Case {
    const char* label;
    WindowBackgroundAppearance appearance;
    bool compositor;
    std::uint8_t depth;
    const char* debug_log;  // empty: none
  };
  // A blurred background still gets the ARGB visual when one is offered, but is expected to log
  // that it stays unblurred. The opaque case and a granted transparent one log nothing about the
  // background.
  const Case cases[] = {
      {"opaque, with a compositor", WindowBackgroundAppearance::Opaque, true, 24, ""},
      {"transparent, without a compositor", WindowBackgroundAppearance::Transparent, false, 24, "staying opaque"},
      {"transparent, with a compositor", WindowBackgroundAppearance::Transparent, true, see_through_depth,
       offered ? "" : "staying opaque"},
      {"blurred, with a compositor", WindowBackgroundAppearance::Blurred, true, see_through_depth,
       offered ? "unblurred" : "staying opaque"},
  };
  std::uint32_t index = 0;
  for (const Case& each : cases) {
    // Lives for one turn of the loop, so a case without a compositor does not inherit the owner
    // from the case before. It is declared ahead of the window and therefore outlives it.
    std::optional<StandInCompositor> compositor;
    if (each.compositor) compositor.emplace(*probe);
    // Begins before the window is opened and is made anew for each case, so it holds messages from
    // this case alone.
    xlog::testing::LogCapture capture;
    zuda::platform::PlatformWindowBuilder builder;
    builder.window_background = each.appearance;
    auto window = (*platform)->open_window({{++index, 1}, xstd::TypeId::of<SeeThroughRoot>()}, builder);
    ASSERT_TRUE(window) << each.label << ": " << window.error().report();
    (*window)->set_background_appearance(each.appearance);

    // The cast to a reference throws if the platform returned another kind of window, rather than
    // giving a null to follow.
    EXPECT_EQ(depth_of(*probe, dynamic_cast<X11Window&>(**window).id()), each.depth) << each.label;
    std::vector<std::string> debug;
    // Keeps only messages that mention the background, so unrelated debug output cannot upset the
    // checks below.
    std::ranges::copy_if(capture.messages(xlog::Level::Debug), std::back_inserter(debug),
                         [](const std::string& message) { return message.find("background") != std::string::npos; });
    if (*each.debug_log == '\0') {
      EXPECT_THAT(debug, ::testing::IsEmpty()) << each.label;
    } else {
      // Exactly one message may match, although the appearance is given twice: in the builder and
      // again through set_background_appearance.
      EXPECT_THAT(debug, ::testing::ElementsAre(::testing::HasSubstr(each.debug_log))) << each.label;
    }
  }
}

}  // namespace
}  // namespace zuda_x11
