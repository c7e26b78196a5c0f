#pragma once

// PlatformWindow: how a Window drives its native window. The platform opens
// one for each Window (Platform::open_window) and the Window owns it for its
// whole life, calling it only on the main thread. The native side reports
// events through the callbacks registered here; each callback is stored until
// replaced (a new one drops the old) or until the platform window goes.
//
// Rules every implementation keeps:
// - Callbacks are called on the main thread with no application borrow held:
//   each enters the application itself (through a WeakApp). They live in
//   WindowCallback slots (callback_slot.h): taken out while they run, the one
//   that ran put back afterwards; the input handler likewise
//   (with_input_handler). The close callback runs once.
// - resize, prompt, activate, zoom, toggle_fullscreen, update_ime_position,
//   show_character_palette, titlebar_double_click and set_origin never reach
//   the window system inside the caller: the native side would call the
//   window back while the caller's update holds the application. They go
//   through DeferredSteps (deferred_steps.h) and happen on a later turn of
//   the main loop, in the order they were asked for.
// - The active status is reported on a later loop turn than the focus change
//   that caused it, never inside a window-system call the window made.
// - Coordinates are logical pixels with the origin at the top left, y down:
//   bounds and origin on the screen, mouse_position and events in the window.
//
// The operations come in a fixed order (the order of the table every
// implementation is checked against). An implementation overrides every pure
// one; those with bodies here are what a window system without the feature
// answers (no native tabs, no window-system menu, decorations by the window
// system). Callbacks of features a system lacks are dropped at once, so what
// they captured is released during the call.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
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
#include "zuda/keyboard/modifiers.h"
#include "zuda/platform/platform_display.h"
#include "zuda/platform/platform_input.h"
#include "zuda/platform/renderer.h"
#include "zuda/windowing/prompt_button.h"
#include "zuda/windowing/system_window_tab.h"
#include "zuda/windowing/window_appearance.h"
#include "zuda/windowing/window_bounds.h"
#include "zuda/windowing/window_control_area.h"
#include "zuda/windowing/platform_style.h"
#include "zuda/windowing/window_options.h"

namespace zuda::window {
class WindowBuilder;
}

namespace zuda::platform {

// The native window's options, taken from a WindowBuilder (from). The
// builder's background and decorations are applied once the window is open;
// the background is also given here, for a platform whose see-through
// windows must be made so (an X window's visual is fixed at its creation).
struct PlatformWindowBuilder {
  // Where a window opens when its builder gives no bounds.
  static constexpr geometry::Bounds<geometry::Pixels> kDefaultBounds{
      {geometry::px(0.0f), geometry::px(0.0f)}, {geometry::px(1024.0f), geometry::px(768.0f)}};

  // The builder's bounds whatever their kind, else kDefaultBounds.
  static PlatformWindowBuilder from(const window::WindowBuilder& builder);

  // None: no title bar at all.
  std::optional<windowing::TitleBarBuilder> title_bar;
  // The native tab group the window may join.
  std::optional<xstd::SharedString> tabbing_identifier;
  // Given to the window before it is shown (set_app_id).
  std::optional<xstd::SharedString> app_id;
  std::optional<display::DisplayId> display_id;
  // On the display, top-left origin, y down; the size is the content's.
  geometry::Bounds<geometry::Pixels> bounds = kDefaultBounds;
  std::optional<geometry::Size<geometry::Pixels>> min_window_size;
  bool is_movable = true;
  bool is_resizable = true;
  bool is_minimizable = true;
  bool is_movable_by_window_background = false;
  // Given the keyboard when shown.
  bool is_focused = true;
  // Shown at once.
  bool is_visible = true;
  windowing::WindowKind window_kind = windowing::WindowKind::Normal;
  windowing::WindowBackgroundAppearance window_background = windowing::WindowBackgroundAppearance::Opaque;
};

// What the renderer runs on, for bug reports.
struct GpuSpecs {
  bool is_software_emulated = false;
  std::string device_name;
  std::string driver_name;
  std::string driver_info;

  friend bool operator==(const GpuSpecs&, const GpuSpecs&) = default;
};

class PlatformWindow {
 public:
  virtual ~PlatformWindow() = default;

  // ---- Geometry ----
  // The window's frame on its display.
  virtual geometry::Bounds<geometry::Pixels> bounds() const = 0;
  virtual bool is_maximized() const = 0;
  // The bounds to restore the window to, with the state it is in.
  virtual windowing::WindowBounds window_bounds() const = 0;
  virtual geometry::Size<geometry::Pixels> content_size() const = 0;
  // Asks for a content size (deferred).
  virtual void resize(geometry::Size<geometry::Pixels> size) = 0;
  virtual float scale_factor() const = 0;
  virtual windowing::WindowAppearance appearance() const = 0;
  // The display the window is on, if any.
  virtual std::shared_ptr<PlatformDisplay> display() const = 0;
  // The pointer, in window coordinates.
  virtual geometry::Point<geometry::Pixels> mouse_position() const = 0;
  virtual keyboard::Modifiers modifiers() const = 0;
  virtual bool capslock() const = 0;

  // ---- Input method ----
  // The handler the window's text input answers the input method through:
  // the window takes it back before each draw and gives the frame's last one
  // after it (none when the frame registered none).
  virtual void set_input_handler(input::PlatformInputHandler handler) = 0;
  virtual std::optional<input::PlatformInputHandler> take_input_handler() = 0;

  // ---- State ----
  // The system's own prompt over the window, when it has one: the receiver
  // yields the chosen answer's index. None: the window shows a prompt view.
  virtual std::optional<future::OneshotReceiver<std::size_t>> prompt(
      windowing::PromptLevel level, std::string_view message, std::optional<std::string_view> detail,
      std::span<const windowing::PromptButton> answers) = 0;
  // Brings the window to the front and gives it the keyboard (deferred).
  virtual void activate() = 0;
  virtual bool is_active() const = 0;
  virtual bool is_hovered() const = 0;
  virtual void set_title(std::string_view title) = 0;
  virtual void set_background_appearance(windowing::WindowBackgroundAppearance appearance) = 0;
  virtual void minimize() = 0;
  // Maximizes the window, or gives it back its size (deferred).
  virtual void zoom() = 0;
  virtual void toggle_fullscreen() = 0;
  virtual bool is_fullscreen() const = 0;

  // ---- Callbacks ----
  // Time for a frame; `force` asks for one drawn whatever changed.
  virtual void on_request_frame(std::move_only_function<void(bool force)> callback) = 0;
  // An input event; the answer says whether the system may still handle it.
  virtual void on_input(std::move_only_function<DispatchEventResult(PlatformInput)> callback) = 0;
  // The window became the active one (true) or stopped being it.
  virtual void on_active_status_change(std::move_only_function<void(bool)> callback) = 0;
  // The pointer entered (true) or left the window.
  virtual void on_hover_status_change(std::move_only_function<void(bool)> callback) { callback = nullptr; }
  // The content size or the scale factor changed.
  virtual void on_resize(std::move_only_function<void(geometry::Size<geometry::Pixels>, float)> callback) = 0;
  virtual void on_moved(std::move_only_function<void()> callback) = 0;
  // The user asks to close; false keeps the window open.
  virtual void on_should_close(std::move_only_function<bool()> callback) = 0;
  // Which of the window's own controls is under the pointer, if any.
  virtual void on_hit_test_window_control(
      std::move_only_function<std::optional<windowing::WindowControlArea>()> callback) {
    callback = nullptr;
  }
  // The user or the system closed the window; called once.
  virtual void on_close(std::move_only_function<void()> callback) = 0;
  virtual void on_appearance_changed(std::move_only_function<void()> callback) = 0;

  // ---- Drawing (the window's renderer, renderer.h) ----
  // Draws and presents a finished scene.
  virtual void draw(const scene::Scene& scene) = 0;
  // The frame the window asked for is done.
  virtual void completed_frame() {}
  // The window's sprite atlas, shared with whoever holds it.
  virtual std::shared_ptr<PlatformAtlas> sprite_atlas() = 0;
  virtual windowing::WindowControls window_controls() const { return {}; }
  virtual std::optional<GpuSpecs> gpu_specs() const = 0;

  // ---- Input method and title bar ----
  // The caret moved: the input method's window follows it (deferred).
  virtual void update_ime_position() = 0;
  // The document shown has unsaved changes.
  virtual void set_edited(bool edited) = 0;
  virtual void show_character_palette() = 0;
  // What a double click on the title bar does on this system (deferred).
  virtual void titlebar_double_click() = 0;
  virtual std::string get_title() const = 0;

  // ---- Native tabs ----
  // The windows of this window's tab group; none without a group.
  virtual std::optional<std::vector<windowing::SystemWindowTab>> tabbed_windows() const { return std::nullopt; }
  // Whether the group's tab bar is shown (false without a group).
  virtual bool tab_bar_visible() const { return false; }
  virtual void on_move_tab_to_new_window(std::move_only_function<void()> callback) { callback = nullptr; }
  virtual void on_merge_all_windows(std::move_only_function<void()> callback) { callback = nullptr; }
  virtual void on_select_previous_tab(std::move_only_function<void()> callback) { callback = nullptr; }
  virtual void on_select_next_tab(std::move_only_function<void()> callback) { callback = nullptr; }
  // The user showed or hid the tab bar.
  virtual void on_toggle_tab_bar(std::move_only_function<void()> callback) { callback = nullptr; }
  virtual void merge_all_windows() {}
  virtual void move_tab_to_new_window() {}
  virtual void toggle_window_tab_overview() {}
  virtual void set_tabbing_identifier(std::optional<std::string> /*identifier*/) {}

  // ---- Self-drawn frames ----
  // The bounds inside the window's own frame.
  virtual windowing::WindowBounds inner_window_bounds() const { return window_bounds(); }
  // Asks for decorations drawn by the window system or by the window itself.
  virtual void request_decorations(windowing::WindowDecorations /*decorations*/) {}
  // A self-drawn title bar asks the window system to show the window's menu
  // at `position` (window coordinates), to move the window with the pointer
  // (from a press inside the title bar), or to resize it from `edge`.
  virtual void show_window_menu(geometry::Point<geometry::Pixels> /*position*/) {}
  virtual void start_window_move() {}
  virtual void start_window_resize(windowing::ResizeEdge /*edge*/) {}
  // The decorations the window has now.
  virtual windowing::Decorations window_decorations() const { return windowing::Decorations::server(); }
  // Who draws the window's buttons (platform_style.h).
  virtual windowing::PlatformStyle platform_style() const { return windowing::PlatformStyle::SystemButtons; }
  // The name the window system groups the program's windows under.
  virtual void set_app_id(std::string_view app_id) = 0;
  // Shows a window opened hidden, or hidden since.
  virtual xstd::Result<void> map_window() { return {}; }
  // Takes the window off the screen at once, inside the caller (the quit
  // shows the program gone while it finishes its writes), with the keyboard
  // if it had it; it asks for no frame until it is shown again. What the
  // native side reports of it (the lost activation) comes on a later turn.
  virtual void hide() = 0;
  // How far the self-drawn frame's shadow reaches outside the content.
  virtual void set_client_inset(geometry::Pixels /*inset*/) {}

  // ---- Placement and pictures ----
  // The top-left corner of the frame on its display.
  virtual geometry::Point<geometry::Pixels> origin() const = 0;
  // Moves the frame's top-left corner there (deferred).
  virtual void set_origin(geometry::Point<geometry::Pixels> origin) = 0;
  // The scene as the window would show it, as a PNG written to `writer`;
  // what the window shows does not change.
  virtual xstd::Result<void> screenshot(const scene::Scene& scene, ByteWriter writer) = 0;
};

}  // namespace zuda::platform
