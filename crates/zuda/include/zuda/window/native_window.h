#pragma once

// NativeWindow: the part of a window that owns its platform window and runs
// its life cycle: the window's handle, the display and appearance the
// platform last reported, the client inset, the observers of the window's
// own events (bounds, appearance, activation), the platform callbacks and
// the frame requests.
//
// Callbacks: each platform callback enters the application on its own
// (WeakApp::update_window) and logs what fails, so a window closed in the
// meantime is reported instead of touched. Closing the native window marks
// the window removed.
//
// Frames: the platform asks for a frame at its own pace; the request runs
// the next-frame callbacks, then draws and presents (the window is dirty),
// presents the last frame again (not yet presented, forced, or active within
// a second of input) or does nothing. What it reads to decide is the
// FrameState it shares with the window, so deciding enters nothing, and a
// request enters the application at most once, for its callbacks and its
// frame together: their effects are flushed when the frame is done.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "geometry/pixels.h"
#include "geometry/point.h"
#include "zuda/Forward.h"
#include "zuda/display/display_id.h"
#include "zuda/platform/platform_window.h"
#include "zuda/subscription/subscriber_set.h"
#include "zuda/subscription/subscription.h"
#include "zuda/util/borrow_cell.h"
#include "zuda/windowing/window_appearance.h"
#include "zuda/windowing/window_bounds.h"
#include "zuda/windowing/window_id.h"

namespace zuda::app {
class WindowInvalidator;  // app/window_invalidator.h
}

namespace zuda::window {

// How long after input an active window presents its last frame again at
// every frame request.
inline constexpr std::chrono::seconds kPresentAfterInput{1};

class NativeWindow {
 public:
  using NextFrameCallback = std::move_only_function<void(Window&, app::App&)>;
  // `observer(Window&, App&)` returns whether it stays. Each is called from
  // the next change on (it is active at once) until its subscription is
  // dropped: bounds (size, position or display), appearance, activation
  // (after the new state is recorded).
  using WindowObserver = std::move_only_function<bool(Window&, app::App&)>;

  // `window` is the Window this is part of; it outlives the part.
  NativeWindow(Window& window, windowing::AnyWindowHandle handle,
               std::unique_ptr<platform::PlatformWindow> platform_window);
  ~NativeWindow();
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  // ---- Identity ----
  windowing::AnyWindowHandle handle() const { return handle_; }
  windowing::WindowId window_id() const { return handle_.id; }
  // The display showing the window, if any.
  std::optional<display::DisplayId> display_id() const { return display_id_; }
  platform::PlatformWindow& platform_window() { return *platform_window_; }
  const platform::PlatformWindow& platform_window() const { return *platform_window_; }

  // ---- Frame requests ----
  // The last drawn frame has not been handed to the platform window yet.
  bool needs_present() const { return frame_state_->needs_present; }
  // Whether the window is the active one, as the platform last reported.
  bool active() const { return frame_state_->active; }
  // Runs `callback(Window&, App&)` once, at the start of the next frame
  // request; asks for no frame by itself.
  void on_next_frame(NextFrameCallback callback);

  // ---- Observers of the window's own events ----
  subscription::Subscription on_bounds_change(WindowObserver observer);
  subscription::Subscription on_window_appearance_change(WindowObserver observer);
  subscription::Subscription on_window_activation(WindowObserver observer);
  // Takes the platform's current appearance and calls the appearance
  // observers; it does not refresh.
  void appearance_changed(app::App& app);
  windowing::WindowAppearance appearance() const { return appearance_; }

  // ---- The native window ----
  // Where the window is: full screen before maximized, with the native
  // window's current frame.
  windowing::WindowBounds window_bounds() const;
  bool is_fullscreen() const { return platform_window_->is_fullscreen(); }
  // How far the window's own frame reaches outside its content, once the
  // window border set it (none before); floating content keeps that far
  // from the window's edges. Setting it tells the platform window of a change.
  std::optional<geometry::Pixels> client_inset() const { return client_inset_; }
  void set_client_inset(geometry::Pixels inset);
  bool is_maximized() const { return platform_window_->is_maximized(); }
  // Who draws the window's buttons, as the platform window answers.
  windowing::PlatformStyle platform_style() const { return platform_window_->platform_style(); }
  // The window's top-left corner on the screen; moving it and the title
  // bar's double click (zoom or minimise, as the system is set) happen on a
  // later turn of the main loop.
  geometry::Point<geometry::Pixels> origin() const { return platform_window_->origin(); }
  void set_origin(geometry::Point<geometry::Pixels> origin) { platform_window_->set_origin(origin); }
  void titlebar_double_click() { platform_window_->titlebar_double_click(); }
  void activate_window() { platform_window_->activate(); }
  // Takes the window off the screen at once (PlatformWindow::hide).
  void hide_window() { platform_window_->hide(); }
  // Asks the window system to move the window with the pointer (a press in
  // the title bar), or to show the window's menu; nothing where it has none.
  void start_window_move() { platform_window_->start_window_move(); }
  void show_window_menu(geometry::Point<geometry::Pixels> position) { platform_window_->show_window_menu(position); }

 protected:
  // What the frame-request callback reads without entering the
  // application, shared between the window and that callback.
  struct FrameState {
    util::BorrowCell<std::vector<NextFrameCallback>> next_frame_callbacks;
    bool needs_present = false;
    bool active = false;
    // The dispatcher's clock, so tests run on virtual time.
    std::chrono::steady_clock::time_point last_input_at{};
  };

  // Registers the window's callbacks with the platform window; `invalidator`
  // tells the frame requests whether the window is dirty.
  void register_platform_callbacks(const app::WindowInvalidator& invalidator, app::App& app);
  // Takes the platform window's display.
  void read_display();
  void call_bounds_observers(app::App& app);
  void call_activation_observers(app::App& app);

  std::unique_ptr<platform::PlatformWindow> platform_window_;
  std::shared_ptr<FrameState> frame_state_;

 private:
  // Keyed by nothing (app::NoKey).
  using WindowObservers = subscription::SubscriberSet<std::monostate, WindowObserver>;

  static void request_frame(const app::WeakApp& weak, windowing::AnyWindowHandle handle, FrameState& state,
                            const app::WindowInvalidator& invalidator, bool force);

  Window& owner_;
  windowing::AnyWindowHandle handle_;
  std::optional<display::DisplayId> display_id_;
  windowing::WindowAppearance appearance_ = windowing::WindowAppearance::Light;
  std::optional<geometry::Pixels> client_inset_;
  WindowObservers activation_observers_;
  WindowObservers appearance_observers_;
  WindowObservers bounds_observers_;
};

}  // namespace zuda::window
