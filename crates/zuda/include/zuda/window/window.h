#pragma once

// Window: one open window of the application: its native window, its root
// view, what it read during its last draw, its focus and its pending input.
// The window manager (AppManager) owns every Window; code reaches one only
// inside AppManager::update_window (or WeakApp::update_window) through its
// handle, so a closed window is reported instead of touched.
//
// Lifecycle: created by AppManager::new_window (root view built, first frame
// drawn, then stored); Window::remove marks it, and the next window flush
// takes it out, tells the window-closed observers and destroys it. Closing
// the native window marks it the same way.
//
// Drawing: draw() renders the root view and records, in the App, every
// entity the render read; notifying one of them later marks the window dirty
// (WindowInvalidator). The element tree, layout and painting of a frame grow
// here with the frame cycle.
//
// Actions: until frames build a dispatch tree, a window's action listeners
// sit at its root: dispatch_action calls them capture first (in registration
// order), then bubble (in reverse), while the App's propagate flag holds.
//
// Index:
//   - PendingInput, WindowActionListener
//   - Window: creation / identity / drawing and invalidation / focus /
//     actions / removal

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "xstd/error.h"
#include "xstd/type_id.h"
#include "zuda/action/action.h"
#include "zuda/dispatch/dispatch_phase.h"
#include "zuda/entity/any_view.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/focus/focus_id.h"
#include "zuda/forward.h"
#include "zuda/keyboard/keystroke.h"
#include "zuda/platform/platform_window.h"
#include "zuda/window/window_appearance.h"
#include "zuda/window/window_id.h"
#include "zuda/window/window_invalidator.h"

namespace zuda::window {

class WindowBuilder;

// The keystrokes typed so far of a binding that needs more of them.
struct PendingInput {
  std::vector<keyboard::Keystroke> keystrokes;
};

// Called with the action, the phase, the window and the application.
using WindowActionListener =
    std::move_only_function<void(const action::Action&, dispatch::DispatchPhase, Window&, app::App&)>;

class Window {
 public:
  // Opens the native window and registers its callbacks; the root view is
  // built and the first frame drawn by AppManager::new_window.
  static xstd::Result<std::unique_ptr<Window>> create(AnyWindowHandle handle, const WindowBuilder& builder,
                                                      app::App& app);

  // For create only.
  class Key {
    friend class Window;
    Key() = default;
  };
  Window(Key, AnyWindowHandle handle, std::unique_ptr<platform::PlatformWindow> platform_window);

  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // ---- Identity ----
  AnyWindowHandle handle() const { return handle_; }
  WindowId window_id() const { return handle_.id; }
  platform::PlatformWindow& platform_window() { return *platform_window_; }
  const platform::PlatformWindow& platform_window() const { return *platform_window_; }

  const std::optional<entity::AnyView>& root_view() const { return root_view_; }
  void set_root_view(entity::AnyView view) { root_view_ = std::move(view); }

  // ---- Drawing and invalidation ----
  // Renders the root view and records what it read; clears the dirty and
  // refresh flags.
  void draw(app::App& app);
  // Takes the platform's current appearance.
  void appearance_changed();
  WindowAppearance appearance() const { return appearance_; }
  // Marks the window for a full redraw, unless it is drawing.
  void refresh();
  // The same, whatever the window is doing (a refresh of every window).
  void mark_for_refresh();
  // The next draw rebuilds every view.
  bool refreshing() const { return refreshing_; }
  const WindowInvalidator& invalidator() const { return invalidator_; }
  WindowInvalidator& invalidator() { return invalidator_; }

  // ---- Focus ----
  // Focuses `handle` when focusing is enabled and it is not focused already;
  // the half-typed key sequence is dropped and the window redraws.
  void focus(const focus::FocusHandle& handle);
  void blur();
  std::optional<focus::FocusId> focused() const { return focused_; }
  bool focus_enabled() const { return focus_enabled_; }
  void set_focus_enabled(bool enabled) { focus_enabled_ = enabled; }

  // ---- Input ----
  std::optional<PendingInput>& pending_input() { return pending_input_; }

  // ---- Actions ----
  void on_action(xstd::TypeId action_type, WindowActionListener listener);
  void dispatch_action(action::BoxedAction action, app::App& app);
  bool action_available(const action::Action& action) const;

  // ---- Removal ----
  // The window stays open and usable until the next window flush.
  void remove() { removed_ = true; }
  bool removed() const { return removed_; }

 private:
  struct ActionListener;  // defined where Window is complete

  void register_platform_callbacks(app::App& app);

  AnyWindowHandle handle_;
  std::unique_ptr<platform::PlatformWindow> platform_window_;
  std::optional<entity::AnyView> root_view_;
  WindowInvalidator invalidator_;
  WindowAppearance appearance_ = WindowAppearance::Light;
  bool refreshing_ = false;
  bool removed_ = false;
  bool focus_enabled_ = true;
  std::optional<focus::FocusId> focused_;
  std::optional<PendingInput> pending_input_;
  std::vector<ActionListener> action_listeners_;
};

}  // namespace zuda::window
