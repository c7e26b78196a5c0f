#pragma once

// X11Window: a PlatformWindow over one top-level X window (native_window.h)
// with an OpenGL renderer drawing into its EGL surface.
//
// Events reach it from the session (x11_session.h) while it is open: the
// close button (WM_DELETE_WINDOW, asking the should-close callback first),
// pings (answered), size and position changes (a burst of them handled as
// one; the renderer follows the size), focus (reported a turn later; every
// activation after the first draws a frame first), exposure, and mapping and
// the window manager's states (_NET_WM_STATE: hidden, maximized, full
// screen). What the frame asks of the window (its bounds, size and states)
// is kept from these notices, so a frame makes no round trip to the server;
// a maximized or full-screen change redraws the window even when the size
// stayed. Pointer events are x11_pointer.h's; decorations and the window
// manager's moves and resizes x11_decorations.cpp's.
//
// Frames: the frame ticker asks for frames at the rate of the display the
// window is on, and only while the window is mapped, not hidden, and has
// something to draw (frame_needed: a notified view, a refresh, an animation's
// next-frame callback) or a drawn frame to present. A tick that finds neither
// stops it, so a still window wakes nothing. Before each frame the events the
// server has sent are handled, so input never waits behind a frame; ticks
// that come while a frame runs merge into one, and the main loop turns
// between two frames. The renderer presents a drawn frame on a thread of its
// own; ticks that come before it is presented draw nothing, so frames slower
// than the display are dropped while input is handled at once.
// Input first: the frame a key asks for is drawn as soon as the events that
// came with it are handled (events_handled), rather than at the next tick,
// up to a whole period later; when the last frame is still on its way to
// the window, as soon as the renderer reports it there, which wakes the
// loop only while a key waits. A button is drawn at once only on a window
// whose ticker was still (nothing was being drawn); while the ticker runs,
// the next tick draws it, with whatever the click started reading by then.
// The frame cycle presents an unchanged scene again shortly after input; on
// X11 that shows nothing new and costs a whole image, so it is skipped: such
// a present asks for no tick, and the renderer neither draws nor swaps a
// scene the window shows already. Exposure and mapping present the scene
// again whole.
//
// Geometry is in logical pixels: X device pixels divided by the session's
// scale factor, top-left origin, y down. Bounds, origin() and set_origin()
// are relative to the monitor the window is on (the one holding its centre).
//
// Drop: the window leaves the session at once, so no callback runs after
// it; the X window is unmapped and destroyed on a later turn of the loop.
//
// Threads: the main thread only.

#include <xcb/xcb.h>

#include <memory>
#include <optional>

#include "native_window.h"
#include "window_keyboard.h"
#include "window_lifeline.h"
#include "x11_pointer.h"
#include "x11_session.h"
#include "xdnd.h"
#include "zuda/future/task.h"
#include "zuda/platform/callback_slot.h"
#include "zuda/platform/deferred_steps.h"
#include "zuda/platform/frame_demand.h"
#include "zuda/platform/frame_ticker.h"
#include "zuda/platform/held_button_repeater.h"
#include "zuda/platform/platform_window.h"
#include "zuda_gl/gl_renderer.h"

namespace zuda_x11 {

class X11Window final : public zuda::platform::PlatformWindow, public zuda::platform::FrameDemand {
 public:
  static xstd::Result<std::unique_ptr<X11Window>> open(std::shared_ptr<X11Session> session,
                                                       zuda::windowing::AnyWindowHandle handle,
                                                       const zuda::platform::PlatformWindowBuilder& options);
  ~X11Window() override;

  zuda::windowing::AnyWindowHandle handle() const { return handle_; }
  xcb_window_t id() const { return native_.id(); }
  // An event of this window, from the session.
  void handle(_XEvent& event);
  // The session has handled the events the server had sent: the frame a
  // key, or a button on a still window, asked for is drawn now, or a key's
  // once the frame on its way is shown. May close the window.
  void events_handled();
  // Files from another program are being dragged over the window.
  bool file_drag_active() const { return xdnd_.active(); }
  // Its keys, input context and input handler.
  WindowKeyboard& keyboard() { return keyboard_; }
  // The session's scale factor changed (Xft.dpi).
  void scale_changed();
  // The desktop's appearance changed (appearance.h).
  void appearance_changed() { appearance_changed_.call(); }

  // ---- PlatformWindow ----
  geometry::Bounds<geometry::Pixels> bounds() const override;
  bool is_maximized() const override;
  zuda::windowing::WindowBounds window_bounds() const override;
  geometry::Size<geometry::Pixels> content_size() const override;
  void resize(geometry::Size<geometry::Pixels> size) override;
  float scale_factor() const override { return session_->scale_factor(); }
  zuda::windowing::WindowAppearance appearance() const override { return session_->appearance(); }
  std::shared_ptr<zuda::platform::PlatformDisplay> display() const override;
  geometry::Point<geometry::Pixels> mouse_position() const override;
  zuda::keyboard::Modifiers modifiers() const override;
  bool capslock() const override;

  void set_input_handler(zuda::input::PlatformInputHandler handler) override {
    keyboard_.set_input_handler(std::move(handler));
  }
  std::optional<zuda::input::PlatformInputHandler> take_input_handler() override {
    return keyboard_.take_input_handler();
  }

  std::optional<zuda::future::OneshotReceiver<std::size_t>> prompt(
      zuda::windowing::PromptLevel, std::string_view, std::optional<std::string_view>,
      std::span<const zuda::windowing::PromptButton>) override {
    return std::nullopt;  // the window shows its own prompt
  }
  void activate() override;
  bool is_active() const override;
  bool is_hovered() const override { return false; }
  void set_title(std::string_view title) override { native_.set_title(title); }
  void set_background_appearance(zuda::windowing::WindowBackgroundAppearance appearance) override;
  void minimize() override { native_.iconify(); }
  void zoom() override;
  void toggle_fullscreen() override;
  bool is_fullscreen() const override;

  void on_request_frame(std::move_only_function<void(bool)> callback) override {
    request_frame_.set(std::move(callback));
  }

  void on_input(std::move_only_function<zuda::platform::DispatchEventResult(zuda::platform::PlatformInput)> callback)
      override {
    lifeline_->input.set(std::move(callback));
  }
  void on_active_status_change(std::move_only_function<void(bool)> callback) override {
    active_status_.set(std::move(callback));
  }
  void on_resize(std::move_only_function<void(geometry::Size<geometry::Pixels>, float)> callback) override {
    resized_.set(std::move(callback));
  }
  void on_moved(std::move_only_function<void()> callback) override { moved_.set(std::move(callback)); }
  void on_should_close(std::move_only_function<bool()> callback) override { should_close_.set(std::move(callback)); }
  void on_close(std::move_only_function<void()> callback) override { close_.set(std::move(callback)); }
  void on_appearance_changed(std::move_only_function<void()> callback) override {
    appearance_changed_.set(std::move(callback));
  }
  void on_hit_test_window_control(
      std::move_only_function<std::optional<zuda::windowing::WindowControlArea>()> callback) override {
    hit_test_.set(std::move(callback));
  }

  void draw(const zuda::scene::Scene& scene) override { renderer_->draw(scene); }
  std::shared_ptr<zuda::platform::PlatformAtlas> sprite_atlas() override { return renderer_->sprite_atlas(); }
  std::optional<zuda::platform::GpuSpecs> gpu_specs() const override { return std::nullopt; }

  // ---- FrameDemand ----
  void frame_needed() override;

  void update_ime_position() override { keyboard_.update_ime_position(); }
  // No edited flag or character palette on X11.
  void set_edited(bool) override {}
  void show_character_palette() override {}
  void titlebar_double_click() override { zoom(); }
  std::string get_title() const override { return native_.title(); }

  void set_app_id(std::string_view app_id) override { native_.set_app_id(app_id); }
  xstd::Result<void> map_window() override;
  // Unmaps the X window; the focus, if it had it, reverts as the server or
  // the window manager set it to.
  void hide() override;

  // Decorations and the window manager's move and resize (x11_decorations.cpp).
  void request_decorations(zuda::windowing::WindowDecorations decorations) override;
  zuda::windowing::Decorations window_decorations() const override;
  // The window draws its own buttons; its decorations move the window and
  // show its menu from the title bar's drag region.
  zuda::windowing::PlatformStyle platform_style() const override {
    return zuda::windowing::PlatformStyle::OwnControlsAndMenu;
  }
  void start_window_move() override;
  void start_window_resize(zuda::windowing::ResizeEdge edge) override;

  geometry::Point<geometry::Pixels> origin() const override;
  void set_origin(geometry::Point<geometry::Pixels> origin) override;
  xstd::Result<void> screenshot(const zuda::scene::Scene& scene, zuda::platform::ByteWriter writer) override {
    return renderer_->screenshot(scene, std::move(writer));
  }

  X11Window(std::shared_ptr<X11Session> session, zuda::windowing::AnyWindowHandle handle, NativeWindow native,
            std::unique_ptr<zuda_gl::GlRenderer> renderer);

 private:
  geometry::Pixels logical(std::int64_t device) const;
  std::int64_t device(geometry::Pixels logical) const;
  // The monitor holding the window's centre, else the primary one.
  Monitor monitor_of(const NativeWindow::Geometry& geometry) const;
  geometry::Bounds<geometry::Pixels> bounds_of(const NativeWindow::Geometry& geometry) const;
  void close_asked();
  // The window's geometry changed, or may have: tells the window what did.
  void configured(const NativeWindow::Geometry& geometry);
  // Frames are asked for while the window is mapped, not hidden and has
  // something to draw (pace), at the rate of the display it is on.
  void update_pacing();
  void pace();
  // A tick: the pending events, then the frame once the last one is
  // presented. Also what input drawn before the next tick runs.
  void frame_tick();
  // A key's frame waits for the one on its way: drawn once that is shown.
  void draw_once_presented();
  // A frame outside the ticks (exposure, mapping, activation). May close the
  // window.
  void frame_now(bool force);
  void property_changed(const _XEvent& event);
  // The window manager's states of the window (_NET_WM_STATE) that it follows.
  struct WmState {
    bool maximized_vertically = false;
    bool maximized_horizontally = false;
    bool fullscreen = false;
    bool hidden = false;
  };
  WmState read_wm_state() const;

  // Pointer events (x11_pointer.cpp).
  void pointer_event(_XEvent& event);
  void button_pressed(const _XEvent& event);
  void button_released(const _XEvent& event);
  // Hands `input` to the input callback; false when the window went during
  // the call (the application closed it): the caller touches nothing after.
  bool deliver(zuda::platform::PlatformInput input);
  // The window control under the pointer, as the window's hit test names it.
  std::optional<zuda::windowing::WindowControlArea> window_control_under_pointer();
  // The window manager moves or resizes the window (_NET_WM_MOVERESIZE's
  // direction) with the held button, when it can.
  void hand_pointer_to_window_manager(std::uint32_t direction);

  std::shared_ptr<X11Session> session_;
  zuda::windowing::AnyWindowHandle handle_;
  NativeWindow native_;
  std::unique_ptr<zuda_gl::GlRenderer> renderer_;
  zuda::platform::FrameTicker ticker_;
  zuda::platform::DeferredSteps deferred_;

  // Where the window is, as the last ConfigureNotify or ReparentNotify left
  // it (device pixels, root coordinates), and the monitor holding its
  // centre then; with the window manager's states, kept from its
  // PropertyNotify, they answer the frame's questions without a round trip.
  NativeWindow::Geometry configured_;
  Monitor monitor_;
  WmState wm_state_;
  // The bounds before full screen, while it lasts.
  std::optional<geometry::Bounds<geometry::Pixels>> restore_bounds_;
  bool focused_ = false;
  // The window was active once: later activations draw a frame first.
  bool activated_before_ = false;
  bool mapped_ = false;
  // Something asked for a frame since the last tick began.
  bool frame_wanted_ = false;
  // A key was pressed since the last frame was drawn.
  bool key_pressed_ = false;
  // A button came while the ticker was still, since the last events_handled.
  bool clicked_while_still_ = false;
  // While a key's frame waits for the one on its way to be shown.
  std::optional<zuda::future::Task<void>> drawing_once_presented_;
  // The application draws the frame: asked for, or the title bar is its own.
  bool client_decorations_ = false;
  bool own_title_bar_ = false;
  PointerState pointer_;
  zuda::platform::HeldButtonRepeater repeater_;

  std::shared_ptr<WindowLifeline> lifeline_ = std::make_shared<WindowLifeline>();
  // Made with an ARGB visual, its background showing through.
  bool see_through_ = false;

  zuda::platform::WindowCallback<void(bool)> request_frame_;
  zuda::platform::WindowCallback<void(bool)> active_status_;
  zuda::platform::WindowCallback<void(geometry::Size<geometry::Pixels>, float)> resized_;
  zuda::platform::WindowCallback<void()> moved_;
  zuda::platform::WindowCallback<bool()> should_close_;
  zuda::platform::WindowCallback<void()> close_;
  zuda::platform::WindowCallback<void()> appearance_changed_;
  zuda::platform::WindowCallback<std::optional<zuda::windowing::WindowControlArea>()> hit_test_;
  // Keys, the input method and the input handler; after the slots it calls.
  WindowKeyboard keyboard_;
  // Files dragged in; last, as it calls the input slot and the repeater.
  XdndTarget xdnd_;
};

}  // namespace zuda_x11
