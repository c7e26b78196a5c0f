#pragma once

// The program's start-up routine run in the test's own process, as the
// executable runs it: the X11 platform on the test's private X server
// (zuda_x11::testing::x_server), the real window drawn through EGL on the
// software renderer, the bundled fonts, the Secret Service of the test's
// session. The test keeps the main thread: between its steps it serves the
// main loop a turn at a time until a condition on the application holds.
//
//   AppInProcess program;
//   ASSERT_TRUE(program.click({"AIChatWindow", "Settings"}));
//   ASSERT_TRUE(program.serve_until("the settings window", [](zuda::AppManager& manager) { return ...; }));
//
// Input goes through the X server (XTestInput), so the platform's pointer
// path and its keyboard path (XKB, the input method) run as for a user. No
// window manager runs unless the test starts one: keys then go to the
// window under the pointer, which starts near the main window's bottom-left
// corner.
// Targets are found by element id in the window's last frame
// (zuda::testing::element_bounds), in window coordinates, and placed on the
// screen with the window's origin and scale. Screenshots are the window's own
// read-back of its last frame (PlatformWindow::screenshot), written to
// image_output_dir so LOMIRA_SCREENSHOT_DIR collects them.
//
// One per process: the application's logger is installed once. Nothing here
// measures time: each wait has a generous bound that only stops a test that
// would hang.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "lomira_ai_chat/ai_chat/ai_chat_window.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "zuda/Forward.h"
#include "zuda/app/app_runner.h"
#include "zuda/entity/entity.h"
#include "zuda/testing/element_locator.h"
#include "zuda/windowing/window_id.h"
#include "zuda_gl/rgba_image.h"
#include "zuda_x11/linux_platform.h"

namespace lomira_ai_chat::tests {

inline constexpr std::chrono::seconds kServeBound(60);

// The process's standard error, where the application's logger writes,
// diverted into a file the test reads while the application runs; put back
// when it goes.
class LogFile {
 public:
  // The file, in the session's HOME: a test that started the program in
  // process as a child case of its own reads it there while the child runs.
  static std::filesystem::path session_path();

  // `directives` ("target=debug,…") choose what is logged, as RUST_LOG
  // does for the executable; empty leaves the environment's.
  explicit LogFile(std::string_view directives);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Everything logged so far.
  std::string text() const;

 private:
  std::filesystem::path path_;
  int saved_stderr_ = -1;
};

class AppInProcess {
 public:
  // Opens the platform, runs the start-up routine and serves the loop until
  // the main window has drawn and shown a frame; stops the program when the
  // platform or the window cannot open. `log_directives` as for LogFile.
  explicit AppInProcess(std::string_view log_directives = {});
  // Quits the application, if the test has not, and serves the loop until
  // the platform has finished quitting.
  ~AppInProcess();
  AppInProcess(const AppInProcess&) = delete;
  AppInProcess& operator=(const AppInProcess&) = delete;

  // Serves the main loop until `done` holds; a failure naming `what` when
  // the bound passes first.
  ::testing::AssertionResult serve_until(std::string_view what, const std::function<bool(zuda::AppManager&)>& done);
  // Serves the main loop until `shows` holds for `window` (the main window
  // when not given) and the window has drawn and handed over its frame since
  // it last changed.
  ::testing::AssertionResult serve_until_drawn(std::string_view what,
                                               const std::function<bool(const zuda::window::Window&)>& shows);
  ::testing::AssertionResult serve_until_drawn(zuda::AnyWindowHandle window, std::string_view what,
                                               const std::function<bool(const zuda::window::Window&)>& shows);
  // Serves the main loop until the application has run its quit observers
  // (the platform's loop then stops).
  ::testing::AssertionResult serve_until_quit();
  bool quit_seen() const { return *quit_seen_; }

  // What the application has logged so far.
  std::string log() const { return log_.text(); }

  // The view that fills the main window: its title bar, sidebar and content.
  const zuda::Entity<ai_chat::AIChatWindow>& chat_window() const { return *chat_window_; }
  // The application's state, as the main window holds it.
  const zuda::Entity<chat_app::AppState>& app_state() const { return *app_state_; }
  // The chat window's state: its pages, input, open conversation, toasts.
  const zuda::Entity<xai_chat::AIChatWindowState>& window_state() const { return *window_state_; }
  zuda::AnyWindowHandle main_window() const { return *main_window_; }

  // Runs `f(Window&, App&)` on `window` (the main window when not given).
  void with_window(zuda::AnyWindowHandle window, const std::function<void(zuda::window::Window&, zuda::App&)>& f);
  void with_main_window(const std::function<void(zuda::window::Window&, zuda::App&)>& f) {
    with_window(*main_window_, f);
  }

  // Moves the pointer to the centre of the element in `window` (the main
  // window when not given) and clicks the left button; a failure (naming
  // the ids) when not exactly one element matches. The pointer moves in the
  // screen's device pixels, the window's logical ones times its scale.
  ::testing::AssertionResult click(zuda::testing::IdPath ids) { return click(*main_window_, ids); }
  ::testing::AssertionResult click(zuda::AnyWindowHandle window, zuda::testing::IdPath ids);
  // Moves the pointer to the centre of `area`, in `window`'s coordinates,
  // and clicks the left button: for what inserts no hitbox (a single-line
  // text field), whose place the test reads from its state.
  void click_at(zuda::AnyWindowHandle window, geometry::Bounds<geometry::Pixels> area);

  // The window's last frame as the window draws it (the main window's when
  // not given), also written to image_output_dir as `<name>.png`.
  zuda_gl::RgbaImage screenshot(std::string_view name) { return screenshot(*main_window_, name); }
  zuda_gl::RgbaImage screenshot(zuda::AnyWindowHandle window, std::string_view name);
  // The window's frame (the main window's when not given) once it has come
  // to rest: a turn of the loop
  // draws what one of the two turns before it drew. What slides or fades
  // never draws an earlier frame again, while a focused field's caret
  // alternates between two frames, and on a loaded machine a turn can
  // outlast a blink, so that no two turns in a row draw the same. The test
  // fails when the bound passes first.
  zuda_gl::RgbaImage screenshot_at_rest(std::string_view name) { return screenshot_at_rest(*main_window_, name); }
  zuda_gl::RgbaImage screenshot_at_rest(zuda::AnyWindowHandle window, std::string_view name);
  // Serves the loop, reading the window's frame each time it has drawn,
  // until `shows` holds for its pixels: for what changes on a timer of its
  // own (a scrollbar that hides a second after it showed). A failure naming
  // `what` when the bound passes first.
  ::testing::AssertionResult serve_until_pixels(zuda::AnyWindowHandle window, std::string_view what,
                                                const std::function<bool(const zuda_gl::RgbaImage&)>& shows);
  // Whether the window's frame (the main window's when not given) matches
  // the reference image `name`
  // (support/reference_images.h): from its frame at rest, the frame is read
  // turn by turn until it equals the reference (a caret blinks; what eases
  // into place arrives), bounded. Without a reference yet, the frame at
  // rest is compared (LOMIRA_UPDATE_GOLDENS=1 then writes it).
  ::testing::AssertionResult matches_reference(std::string_view name) { return matches_reference(*main_window_, name); }
  ::testing::AssertionResult matches_reference(zuda::AnyWindowHandle window, std::string_view name);

 private:
  // First: the logger installed with the runner writes there.
  LogFile log_;
  std::shared_ptr<zuda_x11::LinuxPlatform> platform_;
  zuda::app::AppRunner runner_;
  // Set by the start-up routine.
  std::optional<zuda::windowing::AnyWindowHandle> main_window_;
  std::optional<zuda::Entity<ai_chat::AIChatWindow>> chat_window_;
  std::optional<zuda::Entity<chat_app::AppState>> app_state_;
  std::optional<zuda::Entity<xai_chat::AIChatWindowState>> window_state_;
  // Set by the application's quit observer.
  std::shared_ptr<bool> quit_seen_ = std::make_shared<bool>(false);
};

}  // namespace lomira_ai_chat::tests
