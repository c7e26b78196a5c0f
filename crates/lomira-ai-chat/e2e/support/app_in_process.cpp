/*
 * Runs the application inside the test process and lets the test drive it from the same thread.
 * The constructor diverts standard error, opens the platform, and runs the start-up routine in a
 * callback that stops the loop straight away, so that control returns to the test. From then on
 * the application advances only while a wait turns the loop, and each wait asks its condition
 * between turns. Input goes out as X events and takes effect in later turns, so a click or a key
 * has to be followed by a wait. The destructor quits the application if needed and runs the loop
 * to its end.
 */
#include "support/app_in_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "geometry/device_pixels.h"
#include "geometry/point.h"
#include "lomira_ai_chat/ai_chat/ai_chat_window.h"
#include "lomira_ai_chat/paths.h"
#include "lomira_ai_chat/start_up.h"
#include "support/reference_images.h"
#include "xlog/fatal.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/window_manager.h"
#include "zuda/components/window_root.h"
#include "zuda/future/future.h"
#include "zuda/window/window.h"
#include "zuda_gl/testing/gl_test_device.h"
#include "zuda_gl/testing/golden.h"
#include "zuda_x11/testing/x_server.h"
#include "zuda_x11/testing/xtest_input.h"

namespace lomira_ai_chat::tests {
namespace {

using Clock = std::chrono::steady_clock;

// How long one turn of the loop waits for work when nothing arrives, before
// the condition is asked again (it may hang on other threads: the servers,
// the database).
constexpr std::chrono::milliseconds kTurn{50};
// Where the pointer rests until a test moves it: near the window's
// bottom-left corner, over nothing that changes its looks on hover.
constexpr int kPointerInset = 12;
// How long a frame at rest may take to become its reference: a blinking
// caret's period and more.
constexpr std::chrono::seconds kReferenceBound(30);

// The X server and the rendering set-up come first because opening the platform relies on both. A
// failure ends the process, since the constructor that calls this has no result to hand back.
std::shared_ptr<zuda_x11::LinuxPlatform> open_platform() {
  zuda_x11::testing::x_server();
  zuda_gl::testing::set_up_test_rendering();
  auto platform = zuda_x11::LinuxPlatform::open({.data_folder = DATA_DIR()});
  if (!platform) xlog::fatal("the X11 platform did not open: " + platform.error().report());
  return *std::move(platform);
}

// The quit observer has to return a future; this coroutine has an empty body, so it adds no work
// to the quit.
zuda::future::Future<void> nothing_to_wait_for() { co_return; }

// Where a point of `window` (its logical pixels) is on the screen, whose
// pointer moves in device pixels; the test's one monitor starts at the
// screen's corner.
geometry::Point<geometry::DevicePixels> on_the_screen(const zuda::window::Window& window,
                                                      geometry::Point<geometry::Pixels> point) {
  // Origin and point are added before scaling, so there is a single rounding. With the origin at
  // (100, 50), scale 2 and the point (10.5, 20), the result is (221, 140).
  const geometry::Point<geometry::Pixels> origin = window.origin();
  const float scale = window.scale_factor();
  const auto device = [scale](geometry::Pixels logical) {
    return geometry::DevicePixels(static_cast<std::int32_t>(std::lround(logical.value * scale)));
  };
  return {device(origin.x + point.x), device(origin.y + point.y)};
}

geometry::Point<geometry::Pixels> centre_of(const geometry::Bounds<geometry::Pixels>& area) {
  return {area.origin.x + area.size.width / 2.0f, area.origin.y + area.size.height / 2.0f};
}

// Moves the pointer to `point` on the screen and clicks the left button.
void click_on_screen(geometry::Point<geometry::DevicePixels> point) {
  // The button event carries no place of its own: it lands where the pointer is, so the move has
  // to come first.
  zuda_x11::testing::XTestInput input;
  input.move_pointer(point.x.value, point.y.value);
  input.click(1);
}

// May be null; serve_until_drawn takes that as not drawn yet.
zuda::window::Window* window_of(zuda::AppManager& manager, zuda::windowing::AnyWindowHandle handle) {
  return manager.window_manager().window(handle.id);
}

}  // namespace

// The name is fixed and depends only on HOME, so another process with the same HOME arrives at the
// same path.
std::filesystem::path LogFile::session_path() {
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home != nullptr ? home : "/tmp") / "e2e-stderr.log";
}

// RUST_LOG has to be set before the application installs its logger, and the variable stays set
// after this object has gone.
LogFile::LogFile(std::string_view directives) : path_(session_path()) {
  if (!directives.empty()) ::setenv("RUST_LOG", std::string(directives).c_str(), 1);
  // O_TRUNC drops what an earlier run left. O_CLOEXEC applies to this descriptor only: the copy
  // that dup2 puts in place of standard error stays open in programs started from here, so their
  // messages land in the file too.
  const int file = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file < 0) xlog::fatal("cannot make " + path_.string());
  // Text still in the C buffer belongs to the old standard error and has to leave before the
  // descriptor changes.
  std::fflush(stderr);
  saved_stderr_ = ::dup(STDERR_FILENO);
  ::dup2(file, STDERR_FILENO);
  ::close(file);
}

LogFile::~LogFile() {
  // Flushed while the descriptor still leads to the file; later, the rest of the log would miss
  // it.
  std::fflush(stderr);
  ::dup2(saved_stderr_, STDERR_FILENO);
  ::close(saved_stderr_);
  // What was logged still reaches the test's output.
  std::fputs(text().c_str(), stderr);
}

// Flushes first so that buffered text is included, then opens the file anew: each call reads from
// the beginning and does not move the offset at which the logger writes.
std::string LogFile::text() const {
  std::fflush(stderr);
  std::ifstream in(path_, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

AppInProcess::AppInProcess(std::string_view log_directives)
    : log_(log_directives), platform_(open_platform()), runner_(platform_) {
  // start_up runs inside the runner's callback, where the manager is available. The window handle
  // is kept for the waits that follow.
  runner_.run([this](zuda::AppManager& manager) {
    xstd::Result<zuda::AnyWindowHandle> window = start_up(manager);
    if (!window) xlog::fatal("the main window did not open: " + window.error().report());
    main_window_ = *window;
    // The flag is shared by pointer, so the observer holds its own reference to it. Detaching
    // keeps the observer registered without a subscription object to store.
    manager.app()
        .on_app_quit([seen = quit_seen_](zuda::AppManager&) {
          *seen = true;
          return nothing_to_wait_for();
        })
        .detach();
    // The loop's run() returns at once: from here the test serves it.
    platform_->main_loop().stop();
  });
  // A frame without hitboxes does not count, because clicks find their targets through them.
  const auto shown = serve_until_drawn("the main window's first frame", [](const zuda::window::Window& window) {
    return !window.rendered_frame().hitbox_inserters.empty();
  });
  if (!shown) xlog::fatal(shown.message());
  // Without a window manager nothing gives the window the focus; the
  // server's keys go to the window under the pointer.
  with_main_window([this](zuda::window::Window& window, zuda::App& app) {
    // The root's view is held without its concrete type, so it is cast down to the chat window.
    // The entities are then kept as members, and tests can read the state without going through
    // the window again.
    const zuda::element::AnyView& content =
        window.window_root_entity<zuda::components::WindowRoot>().read(app).view();
    const std::optional<zuda::Entity<ai_chat::AIChatWindow>> chat_window =
        content.entity().downcast<ai_chat::AIChatWindow>();
    if (!chat_window) xlog::fatal("the main window does not show the chat window");
    chat_window_ = *chat_window;
    app_state_ = chat_window->read(app).app_state;
    window_state_ = chat_window->read(app).state;
    // The inset is in device pixels and does not scale. For a window at the screen's corner, 600
    // logical pixels high at scale 2, the corner is (0, 1200) and the pointer goes to (12, 1188).
    const geometry::Point<geometry::DevicePixels> corner =
        on_the_screen(window, {geometry::px(0.0f), window.viewport_size().height});
    zuda_x11::testing::XTestInput().move_pointer(corner.x.value + kPointerInset, corner.y.value - kPointerInset);
  });
}

AppInProcess::~AppInProcess() {
  // Skipped after a quit the test has already seen. Members go in reverse order once the loop has
  // ended, so log_ is last and still catches what the runner and the platform write while they
  // shut down.
  if (!*quit_seen_) runner_.app_manager()->borrow_mut()->app().quit();
  // Returns once the platform's quit step has stopped it, at once when it
  // already has.
  platform_->main_loop().run();
}

::testing::AssertionResult AppInProcess::serve_until(std::string_view what,
                                                     const std::function<bool(zuda::AppManager&)>& done) {
  // The condition is asked before the first turn, so one that already holds costs no turn, and
  // once more after the last turn before the deadline counts. With idle turns of 50 ms, the 60 s
  // bound allows about 1200 of them.
  const auto deadline = Clock::now() + kServeBound;
  // The borrow of the manager ends with this call, before run_once lets the application use it.
  const auto holds = [&] { return done(*runner_.app_manager()->borrow_mut()); };
  while (!holds()) {
    if (Clock::now() >= deadline) return ::testing::AssertionFailure() << "waited in vain for " << what;
    platform_->main_loop().run_once(kTurn);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult AppInProcess::serve_until_drawn(
    std::string_view what, const std::function<bool(const zuda::window::Window&)>& shows) {
  return serve_until_drawn(*main_window_, what, shows);
}

::testing::AssertionResult AppInProcess::serve_until_drawn(
    zuda::AnyWindowHandle window, std::string_view what, const std::function<bool(const zuda::window::Window&)>& shows) {
  return serve_until(what, [&](zuda::AppManager& manager) {
    // A dirty window has changes it has not drawn; one that needs a present has drawn a frame but
    // not handed it over. Both must be settled, or a click or screenshot would work from an old
    // frame.
    const zuda::window::Window* drawn = window_of(manager, window);
    return drawn != nullptr && shows(*drawn) && !drawn->invalidator().is_dirty() && !drawn->needs_present();
  });
}

::testing::AssertionResult AppInProcess::serve_until_quit() {
  return serve_until("the application to quit", [this](zuda::AppManager&) { return *quit_seen_; });
}

void AppInProcess::with_window(zuda::AnyWindowHandle window,
                               const std::function<void(zuda::window::Window&, zuda::App&)>& f) {
  // An error is recorded without stopping the test, so callers must give whatever `f` fills in a
  // usable starting value.
  auto updated = runner_.app_manager()->borrow_mut()->update_window(window, f);
  if (!updated) ADD_FAILURE() << "the window: " << updated.error().report();
}

::testing::AssertionResult AppInProcess::click(zuda::AnyWindowHandle window, zuda::testing::IdPath ids) {
  // Stays empty when the window is gone or no element is found. The click is sent only after the
  // update has ended, and the application sees it in a later turn.
  std::optional<geometry::Point<geometry::DevicePixels>> target;
  with_window(window, [&](zuda::window::Window& drawn, zuda::App&) {
    if (const auto bounds = zuda::testing::element_bounds(drawn, ids)) target = on_the_screen(drawn, centre_of(*bounds));
  });
  if (!target) return ::testing::AssertionFailure() << "nothing to click";
  click_on_screen(*target);
  return ::testing::AssertionSuccess();
}

// The area is taken as given, with no look at the last frame, so the caller should read it once
// the field has stopped moving.
void AppInProcess::click_at(zuda::AnyWindowHandle window, geometry::Bounds<geometry::Pixels> area) {
  geometry::Point<geometry::DevicePixels> target;
  with_window(window, [&](zuda::window::Window& drawn, zuda::App&) { target = on_the_screen(drawn, centre_of(area)); });
  click_on_screen(target);
}

zuda_gl::RgbaImage AppInProcess::screenshot(zuda::AnyWindowHandle of, std::string_view name) {
  // The encoder hands over its bytes through a callback, possibly in pieces, so they are appended
  // and decoded as a whole afterwards.
  std::vector<std::uint8_t> png;
  with_window(of, [&](zuda::window::Window& window, zuda::App&) {
    const auto taken = window.platform_window().screenshot(
        window.rendered_frame().scene, [&](std::span<const std::uint8_t> bytes) -> xstd::Result<void> {
          png.insert(png.end(), bytes.begin(), bytes.end());
          return {};
        });
    if (!taken) ADD_FAILURE() << "the screenshot: " << taken.error().report();
  });
  auto image = zuda_gl::decode_png(png);
  if (!image) {
    ADD_FAILURE() << "the screenshot: " << image.error().report();
    // The failure is already recorded; an empty image lets the caller carry on.
    return {};
  }
  const std::filesystem::path file =
      zuda_gl::testing::image_output_dir("e2e-screenshots") / (std::string(name) + ".png");
  if (auto written = zuda_gl::testing::write_png_file(*image, file); !written) {
    ADD_FAILURE() << written.error().report();
  }
  return *std::move(image);
}

// Compares each frame with the two before it. With a caret blinking between A and B, the frames A,
// B, A end the wait at the third, which equals before_last. While before_last is still empty it
// equals no frame.
zuda_gl::RgbaImage AppInProcess::screenshot_at_rest(zuda::AnyWindowHandle window, std::string_view name) {
  const auto deadline = Clock::now() + kServeBound;
  zuda_gl::RgbaImage last = screenshot(window, name);
  std::optional<zuda_gl::RgbaImage> before_last;
  while (Clock::now() < deadline) {
    platform_->main_loop().run_once(kTurn);
    if (!serve_until_drawn(window, name, [](const zuda::window::Window&) { return true; })) break;
    zuda_gl::RgbaImage next = screenshot(window, name);
    if (next == last || next == before_last) return next;
    // Shifts the pair by one: last becomes before_last and the new frame becomes last.
    before_last = std::exchange(last, std::move(next));
  }
  ADD_FAILURE() << "the window did not come to rest for " << name;
  return last;
}

::testing::AssertionResult AppInProcess::serve_until_pixels(zuda::AnyWindowHandle window, std::string_view what,
                                                            const std::function<bool(const zuda_gl::RgbaImage&)>& shows) {
  // This deadline is checked between frames; the wait for a drawn frame inside the loop has a
  // bound of its own, so the whole can take longer than kServeBound.
  const auto deadline = Clock::now() + kServeBound;
  while (!shows(screenshot(window, what))) {
    if (Clock::now() >= deadline) return ::testing::AssertionFailure() << "waited in vain for " << what;
    platform_->main_loop().run_once(kTurn);
    if (auto drawn = serve_until_drawn(window, what, [](const zuda::window::Window&) { return true; }); !drawn) {
      return drawn;
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult AppInProcess::matches_reference(zuda::AnyWindowHandle window, std::string_view name) {
  const std::optional<zuda_gl::RgbaImage> reference = reference_image(name);
  zuda_gl::RgbaImage frame = screenshot_at_rest(window, name);
  const auto deadline = Clock::now() + kReferenceBound;
  // Without a reference the loop is skipped. It stops at an exactly equal frame or at the bound,
  // and in both cases matches_golden gives the verdict on the last frame read.
  while (reference && !(frame == *reference) && Clock::now() < deadline) {
    platform_->main_loop().run_once(kTurn);
    if (!serve_until_drawn(window, name, [](const zuda::window::Window&) { return true; })) break;
    frame = screenshot(window, name);
  }
  return zuda_gl::testing::matches_golden(frame, reference_path(name));
}

}  // namespace lomira_ai_chat::tests
