#pragma once

// PlatformWindow: how a Window drives its native window. The platform opens
// one for each Window (Platform::open_window) and the Window owns it for its
// whole life, calling it only on the main thread. The native side reports
// events through the callbacks registered here; each callback is stored until
// replaced (a new one drops the old) or until the platform window goes.
//
// A callback is called with no application borrow held: it enters the
// application itself (through a WeakApp). An operation that would make the
// native side call back at once (activation, resizing) must not do so inside
// the caller; it happens on a later turn of the main loop.
//
// Native window tabs exist on some systems only; the defaults report none and
// ignore the tab callbacks.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "geometry/size.h"
#include "xstd/shared_string.h"
#include "zuda/display/display_id.h"
#include "zuda/input/input_handler.h"
#include "zuda/future/oneshot.h"
#include "zuda/app/system_window_tab_controller.h"
#include "zuda/keyboard/modifiers.h"
#include "zuda/platform/platform_display.h"
#include "zuda/platform/platform_input.h"
#include "zuda/platform/renderer.h"
#include "zuda/prompt/prompt_button.h"
#include "zuda/window/window_appearance.h"
#include "zuda/window/window_bounds.h"
#include "zuda/window/window_control_area.h"
#include "zuda/window/window_options.h"

namespace zuda::window {
class WindowBuilder;
}

namespace zuda::platform {

// The native window's options, taken from a WindowBuilder (from).
struct PlatformWindowBuilder {
  // Where a window opens when its builder gives no bounds.
  static constexpr geometry::Bounds<geometry::Pixels> kDefaultBounds{
      {geometry::px(0.0f), geometry::px(0.0f)}, {geometry::px(1024.0f), geometry::px(768.0f)}};

  // The builder's bounds whatever their kind, else kDefaultBounds.
  static PlatformWindowBuilder from(const window::WindowBuilder& builder);

  geometry::Bounds<geometry::Pixels> bounds = kDefaultBounds;
  std::optional<window::TitleBarBuilder> title_bar;
  window::WindowKind kind = window::WindowKind::Normal;
  bool is_movable = true;
  bool is_resizable = true;
  bool is_minimizable = true;
  bool is_movable_by_window_background = false;
  // Opened in front with the keyboard (when shown).
  bool focus = true;
  bool show = true;
  std::optional<display::DisplayId> display_id;
  std::optional<geometry::Size<geometry::Pixels>> window_min_size;
  std::optional<xstd::SharedString> tabbing_identifier;
};

class PlatformWindow {
 public:
  virtual ~PlatformWindow() = default;

  // ---- Geometry and state ----
  // The window's frame in screen coordinates.
  virtual geometry::Bounds<geometry::Pixels> bounds() const = 0;
  virtual bool is_maximized() const = 0;
  virtual bool is_fullscreen() const = 0;
  virtual geometry::Size<geometry::Pixels> content_size() const = 0;
  virtual float scale_factor() const = 0;
  virtual window::WindowAppearance appearance() const = 0;
  // The display the window is on, if any.
  virtual std::shared_ptr<PlatformDisplay> display() const = 0;
  virtual bool is_active() const = 0;
  // The pointer, in window coordinates.
  virtual geometry::Point<geometry::Pixels> mouse_position() const = 0;
  virtual keyboard::Modifiers modifiers() const = 0;
  virtual bool capslock() const = 0;
  // The top-left corner of the frame on screen.
  virtual geometry::Point<geometry::Pixels> origin() const = 0;

  // ---- Changes ----
  // Brings the window to the front and gives it the keyboard, later.
  virtual void activate() = 0;
  virtual void set_title(std::string_view title) = 0;
  virtual void set_origin(geometry::Point<geometry::Pixels> origin) = 0;
  virtual void set_background_appearance(window::WindowBackgroundAppearance appearance) = 0;
  // Asks for decorations drawn by the window system or by the window itself.
  virtual void request_decorations(window::WindowDecorations decorations) = 0;
  // Maximizes the window, or gives it back its size.
  virtual void zoom() = 0;
  virtual void toggle_fullscreen() = 0;
  virtual void show_character_palette() = 0;
  // What a double click on the title bar does on this system.
  virtual void titlebar_double_click() = 0;
  // A self-drawn title bar asks the window system to move the window with
  // the pointer (from a press inside the title bar), or to show the
  // window's menu at `position` (window coordinates). Nothing by default.
  virtual void start_window_move() {}
  virtual void show_window_menu(geometry::Point<geometry::Pixels> /*position*/) {}
  // The system's own prompt over the window, when it has one: the receiver
  // yields the chosen answer's index. None: the window shows a prompt view.
  virtual std::optional<future::OneshotReceiver<std::size_t>> prompt(prompt::PromptLevel, std::string_view,
                                                                     std::optional<std::string_view>,
                                                                     std::span<const prompt::PromptButton>) {
    return std::nullopt;
  }

  // ---- Drawing (the window's renderer, renderer.h) ----
  // Draws and presents a finished scene.
  virtual void draw(const scene::Scene& scene) = 0;
  // The window's sprite atlas, shared with whoever holds it.
  virtual std::shared_ptr<PlatformAtlas> sprite_atlas() = 0;
  // The scene as the window would show it, as a PNG written to `writer`;
  // what the window shows does not change.
  virtual xstd::Result<void> screenshot(const scene::Scene& scene, ByteWriter writer) = 0;

  // ---- Input method ----
  // The handler the window's text input answers the input method through:
  // the window takes it back before each draw and gives the frame's last one
  // after it (none when the frame registered none).
  virtual std::optional<input::PlatformInputHandler> take_input_handler() = 0;
  virtual void set_input_handler(input::PlatformInputHandler handler) = 0;

  // ---- Callbacks ----
  // The user or the system closed the window; called once.
  virtual void on_close(std::move_only_function<void()> callback) = 0;
  // Time for a frame; `force` asks for one drawn whatever changed.
  virtual void on_request_frame(std::move_only_function<void(bool force)> callback) = 0;
  // The content size or the scale factor changed.
  virtual void on_resize(std::move_only_function<void(geometry::Size<geometry::Pixels>, float)> callback) = 0;
  virtual void on_moved(std::move_only_function<void()> callback) = 0;
  virtual void on_appearance_changed(std::move_only_function<void()> callback) = 0;
  // The window became the active one (true) or stopped being it.
  virtual void on_active_status_change(std::move_only_function<void(bool)> callback) = 0;
  // An input event; the answer says whether the system may still handle it.
  virtual void on_input(std::move_only_function<DispatchEventResult(PlatformInput)> callback) = 0;
  // Which of the window's own controls is under the pointer, if any.
  virtual void on_hit_test_window_control(
      std::move_only_function<std::optional<window::WindowControlArea>()> callback) = 0;

  // ---- Native tabs ----
  // The windows of this window's tab group; none without a group.
  virtual std::optional<std::vector<window::SystemWindowTab>> tabbed_windows() const { return std::nullopt; }
  // Whether the group's tab bar is shown (false without a group).
  virtual bool tab_bar_visible() const { return false; }
  virtual void on_move_tab_to_new_window(std::move_only_function<void()>) {}
  virtual void on_merge_all_windows(std::move_only_function<void()>) {}
  virtual void on_select_next_tab(std::move_only_function<void()>) {}
  virtual void on_select_previous_tab(std::move_only_function<void()>) {}
  // The user showed or hid the tab bar.
  virtual void on_toggle_tab_bar(std::move_only_function<void()>) {}
};

}  // namespace zuda::platform
