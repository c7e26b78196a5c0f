// The title bar in a real X11 window under the test's private X server: its
// areas reach the platform's decoration handling, which hands moves and
// maximising to the window manager and closes the window itself.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <functional>
#include <string_view>
#include <utility>

#include "title_bar/title_bar.h"
#include "xdirs/testing/temp_dir.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/components/div.h"
#include "zuda/entity/context.h"
#include "zuda/subscription/subscription.h"
#include "zuda/window/window.h"
#include "zuda/window/window_builder.h"
#include "zuda/windowing/platform_style.h"
#include "zuda_gl/testing/gl_test_device.h"
#include "zuda_x11/linux_platform.h"
#include "zuda_x11/testing/recording_window_manager.h"
#include "zuda_x11/testing/x_server.h"
#include "zuda_x11/testing/xtest_input.h"

namespace title_bar {
namespace {

using namespace std::chrono_literals;
using zuda::app::App;
using zuda::window::Window;
using WmMessages = zuda_x11::testing::RecordingWindowManager::Messages;

// Limits both waits a run can end with: for the window manager's messages and for the window to
// close. Reaching it fails the test instead of leaving it hanging.
constexpr auto kXBound = 20'000ms;

// A 400 × 200 window: the title bar along its top, nothing below.
struct BarRoot {
  static constexpr std::string_view type_name = "title_bar::tests::BarRoot";

  zuda::components::Div render(Window&, zuda::entity::Context<BarRoot>&) {
    return zuda::components::div().size_full().child(title_bar().child("Title"));
  }
};

// Repeated messages count each time, so a request sent twice shows up as 2.
std::size_t count_of(const WmMessages& messages, std::string_view type) {
  return static_cast<std::size_t>(
      std::ranges::count_if(messages, [&](const auto& message) { return message.type == type; }));
}

// A 400 × 200 window holding the title bar, on a platform over the test's
// X server with a window manager that records what it is asked.
struct X11BarWindow {
  // The X server and the rendering are set up before the platform opens. If opening fails, the
  // failure is recorded and platform, manager and cell stay empty, so a test must check platform
  // before it calls run.
  X11BarWindow() {
    zuda_x11::testing::x_server();
    zuda_gl::testing::set_up_test_rendering();
    auto opened = zuda_x11::LinuxPlatform::open({data.path()});
    if (!opened) {
      ADD_FAILURE() << opened.error().report();
      return;
    }
    platform = *std::move(opened);
    // The window manager has to be there before a window opens, because run waits for it to map
    // the window and give it the keyboard.
    manager.emplace();
    cell = zuda::app::AppManager::create(std::make_shared<zuda::asset::EmptyAssetManager>(), platform);
  }

  // Runs the platform: `gestures` once the window manager has mapped the
  // window and given it the keyboard, until `finished` (asked on a
  // background thread, where it may wait) answers, or without it until the
  // window closes.
  void run(std::function<void(zuda_x11::testing::XTestInput&)> gestures, std::function<bool()> finished) {
    // These locals outlive the start callback below, which only fills them in or refers to them;
    // the subscriptions and the task are held until the platform's run returns.
    zuda_x11::testing::XTestInput input;
    std::optional<zuda::subscription::Subscription> on_closed;
    std::optional<zuda::subscription::Subscription> on_active;
    std::optional<zuda::future::Task<void>> until_finished;
    platform->run([&] {
      cell->borrow_mut()->update_app([&](zuda::app::AppManager& app_manager) {
        // Ends the run in both modes, and sets the flag that the close test reads afterwards.
        on_closed = app_manager.app().on_window_closed([&](Window&, zuda::app::AppManager&) {
          closed = true;
          platform->quit();
        });
        auto builder = zuda::window::window_builder([](Window&, App&) { return BarRoot{}; });
        builder.window_bounds = zuda::windowing::WindowBounds::windowed({{}, {geometry::px(400), geometry::px(200)}});
        builder.title_bar = std::nullopt;
        const auto handle = *app_manager.new_window(std::move(builder));
        (void)app_manager.update_window(handle, [&](Window& window, App&) {
          // Kept so that the test can check it after run has returned.
          style = window.platform_style();
          on_active = window.on_window_activation([&, sent = false](Window& window, App&) mutable {
            // The order matters: a notification while inactive stops at the first test and leaves
            // sent false. The first active one sets it and runs the gestures; a later one would
            // find it true and skip them.
            if (!window.active() || std::exchange(sent, true)) return true;
            gestures(input);
            return false;
          });
        });
      });
      // An empty std::function tests false, which selects the time limit.
      until_finished = finished ? wait_then_quit(std::move(finished)) : quit_at_the_bound();
    });
  }

  zuda::future::Task<void> wait_then_quit(std::function<bool()> finished) {
    // The coroutine gets self and finished as parameters, not captures: parameters live in the
    // coroutine's frame, while the lambda object is a temporary that is gone before the coroutine
    // has finished.
    return platform->foreground_executor().spawn(
        [](X11BarWindow* self, std::function<bool()> finished) -> zuda::future::Future<void> {
          // The wait may block, so it runs on the background executor while the foreground goes on
          // handling events; quit is then called from the foreground coroutine.
          const bool done = co_await self->platform->background_executor().spawn(
              [](std::function<bool()> finished) -> zuda::future::Future<bool> { co_return finished(); }(
                  std::move(finished)));
          // The platform quits after a failed wait too, so the test still reaches its
          // expectations.
          if (!done) ADD_FAILURE() << "the window manager was not asked in time";
          self->platform->quit();
        }(this, std::move(finished)));
  }

  zuda::future::Task<void> quit_at_the_bound() {
    return platform->foreground_executor().spawn([](X11BarWindow* self) -> zuda::future::Future<void> {
      // A window that closes in time ends the run through on_window_closed before this timer
      // fires.
      co_await self->platform->background_executor().timer(kXBound);
      ADD_FAILURE() << "the window did not close in time";
      self->platform->quit();
    }(this));
  }

  // Members are destroyed in reverse order: the cell goes before the window manager, then this
  // handle on the platform, and the directory the platform was opened with goes last.
  xdirs::testing::TempDir data;
  std::shared_ptr<zuda_x11::LinuxPlatform> platform;
  std::optional<zuda_x11::testing::RecordingWindowManager> manager;
  std::shared_ptr<zuda::app::AppCell> cell;
  std::optional<zuda::windowing::PlatformStyle> style;
  bool closed = false;
};

TEST(TitleBarOnX11, ADragOnTheBarMovesTheWindowOnceAndADoubleClickMaximisesItOnce) {
  X11BarWindow window;
  ASSERT_TRUE(window.platform);
  // The wait asks for at least one of each, so that it also ends when too many arrive; the exact
  // counts are checked after the run.
  const auto asked = [&](const WmMessages& messages) {
    return count_of(messages, "_NET_WM_MOVERESIZE") >= 1 && count_of(messages, "_NET_WM_STATE") >= 1;
  };
  window.run(
      [](zuda_x11::testing::XTestInput& input) {
        // A drag of (20, 4) in two steps, from (100, 10) to (120, 14).
        input.move_pointer(100, 10);
        input.press_button(1);
        input.move_pointer(110, 12);
        input.move_pointer(120, 14);
        input.release_button(1);
        // The double click happens away from the drag, with the pointer still between its two
        // clicks.
        input.move_pointer(150, 12);
        input.click(1);
        input.click(1);
      },
      [&] { return window.manager->wait_for_messages(asked, kXBound); });
  EXPECT_EQ(window.style, zuda::windowing::PlatformStyle::OwnControlsAndMenu);
  const WmMessages messages = window.manager->client_messages();
  EXPECT_EQ(count_of(messages, "_NET_WM_MOVERESIZE"), 1u) << "one move for one drag";
  EXPECT_EQ(count_of(messages, "_NET_WM_STATE"), 1u) << "maximised once";
}

TEST(TitleBarOnX11, AClickOnTheCloseButtonClosesTheWindow) {
  X11BarWindow window;
  ASSERT_TRUE(window.platform);
  window.run(
      [](zuda_x11::testing::XTestInput& input) {
        // The close button is 35 px wide at the right end of the 400 px window, so it spans 365 to
        // 400.
        input.move_pointer(390, 10);
        input.click(1);
      },
      {});
  EXPECT_TRUE(window.closed);
}

}  // namespace
}  // namespace title_bar
