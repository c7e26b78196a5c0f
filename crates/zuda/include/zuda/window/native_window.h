#pragma once

// NativeWindow: the part of a window that owns its platform window: the
// window's handle, the display and appearance the platform last reported,
// the client inset, and the state the frame requests decide by.
//
// Frames: the platform asks for a frame at its own pace; whether the request
// draws, presents the last frame again or does nothing is read from the
// FrameState alone, so deciding enters nothing. The state is shared with the
// request callback, which only reads it; it changes through this part: a
// frame drawn waits to be presented, presenting hands the scene to the
// platform window, input and activation are recorded as they arrive.
//
// The window routes the platform's callbacks and calls the observers of its
// own events (window.h); this part knows nothing of the window around it.

#include <chrono>
#include <memory>
#include <optional>

#include "geometry/pixels.h"
#include "geometry/point.h"
#include "zuda/Forward.h"
#include "zuda/display/display_id.h"
#include "zuda/platform/platform_window.h"
#include "zuda/windowing/window_appearance.h"
#include "zuda/windowing/window_bounds.h"
#include "zuda/windowing/window_id.h"

namespace zuda::scene {
class Scene;  // scene/scene.h
}

namespace zuda::window {

// How long after input an active window presents its last frame again at
// every frame request.
inline constexpr std::chrono::seconds kPresentAfterInput{1};

class NativeWindow {
 public:
  // What the frame requests read without entering the application.
  struct FrameState {
    bool needs_present = false;
    bool active = false;
    // The dispatcher's clock, so tests run on virtual time.
    std::chrono::steady_clock::time_point last_input_at{};
  };

  NativeWindow(windowing::AnyWindowHandle handle, std::unique_ptr<platform::PlatformWindow> platform_window);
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
  // For the frame-request callback, which decides from it.
  std::shared_ptr<const FrameState> shared_frame_state() const { return frame_state_; }
  // A frame was drawn: it waits for the next frame request.
  void frame_drawn() { frame_state_->needs_present = true; }
  // Hands `scene` to the platform window; nothing waits to be presented then.
  void present(const scene::Scene& scene);
  void set_active(bool active) { frame_state_->active = active; }
  // Input arrived at `now` (an active window presents again for a while).
  void input_arrived(std::chrono::steady_clock::time_point now) { frame_state_->last_input_at = now; }

  // ---- What the platform reports ----
  // Takes the platform window's display.
  void read_display();
  // Takes the platform window's appearance.
  void read_appearance() { appearance_ = platform_window_->appearance(); }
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

 private:
  std::unique_ptr<platform::PlatformWindow> platform_window_;
  std::shared_ptr<FrameState> frame_state_;
  windowing::AnyWindowHandle handle_;
  std::optional<display::DisplayId> display_id_;
  windowing::WindowAppearance appearance_ = windowing::WindowAppearance::Light;
  std::optional<geometry::Pixels> client_inset_;
};

}  // namespace zuda::window
