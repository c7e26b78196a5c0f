#pragma once

// InputDispatcher: the part of a window that takes the platform's input and
// dispatches it against the rendered frame. It holds the pointer and
// keyboard state the input reported, the hit test of the hitboxes under the
// pointer, the half-typed key sequence (PendingInput), the keystroke and
// pending-input observers and the flag of a default prevented; it registers
// the mouse listeners, cursor requests, window controls and tooltip
// requests of the frame being built, and dispatches actions.
//
// It holds no reference to the window around it: each dispatch is handed
// the window, which is what the listeners and observers it calls receive,
// and reads the window's focus, frames and invalidation through it.
//
// Input: dispatch_event is the entry of every platform event. It records
// the time, the pointer and the modifiers, turns file drags from other
// applications into mouse events (and the application's Drag), then takes
// the key path or the mouse path.
//
// Keyboard: a window marked dirty draws first. A key-down goes to the
// application's keystroke interceptors, then is resolved through the keymap
// along the focused node's dispatch path; releasing a lone modifier that
// was pressed and let go with no key between is the keystroke "shift",
// "control", "alt", "platform" or "function". The first keystrokes of a
// longer binding are held as PendingInput, under the focus they were typed
// in, for one second, and reported as handled; then they are replayed
// (through the bindings of their longest bound prefixes, else as plain
// key-down events whose character is typed into the input handler). A
// sequence never continues under another focus; focusing an element or
// opening the application menu drops it (AppManager's will-open handler). A
// completed binding's action is dispatched on the focused node, and the
// first that handles it ends the dispatch; a keystroke that no action
// handles goes to the key listeners on the path, capture (root first) then
// bubble, then (a modifier change) to the modifiers-changed listeners from
// the focused node up. Keystroke observers see each key-down that ends
// handled or unstopped, with the action it triggered. A key-down that nothing
// stopped types its text (KeyDownEvent::text) into the focused input handler
// in the same dispatch, and the platform is told it was handled: typed text
// enters the application once, through the window.
//
// Pointer: mouse events go to the mouse listeners the rendered frame
// registered, capture in registration order, then bubble in reverse, until
// one stops propagation. When the hitboxes under the pointer change, the
// active window's cursor is chosen again (the same rule as after a draw).
//
// Actions: dispatch_action_on_node runs the application's own listeners for
// the action's type in the capture phase, then the node listeners along the
// path, capture from the root then bubble back up; the first bubble listener
// handles the action (propagation stops before it is called). An action no
// node handles goes to the application's listeners, which then handle it.
// Each event and each action dispatched here is a dispatch of its own
// (App::begin_dispatch), whose propagation flag its loops are handed and
// read after each listener; listeners stop it with App::stop_propagation,
// and a dispatch a listener starts leaves the one that called it as it was.
// The actions of a keystroke's bindings are part of the key dispatch; each
// replayed keystroke is a dispatch of its own.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "geometry/pixels.h"
#include "geometry/point.h"
#include "xstd/unique_function.h"
#include "zuda/Forward.h"
#include "zuda/action/action.h"
#include "zuda/dispatch/dispatch_tree.h"
#include "zuda/dispatch/keystroke_event.h"
#include "zuda/dispatch/listener.h"
#include "zuda/dispatch/propagation.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/focus/focus_id.h"
#include "zuda/future/future.h"
#include "zuda/future/task.h"
#include "zuda/hitbox/hitbox.h"
#include "zuda/input/input_handler.h"
#include "zuda/keyboard/key_event.h"
#include "zuda/keyboard/keystroke.h"
#include "zuda/keymap/key_context.h"
#include "zuda/platform/platform_input.h"
#include "zuda/style/cursor_style.h"
#include "zuda/subscription/subscriber_set.h"
#include "zuda/subscription/subscription.h"
#include "zuda/tooltip/tooltip.h"
#include "zuda/util/any_ref.h"
#include "zuda/windowing/window_control_area.h"
#include "zuda/windowing/window_id.h"

namespace zuda::window {

struct Frame;  // window/frame.h

// The keystrokes typed so far of a binding that needs more of them, the
// focus they were typed under, and the timer that replays them when nothing
// follows. Dropping it cancels the timer.
struct PendingInput {
  dispatch::PendingKeystrokes keystrokes;
  std::optional<focus::FocusId> focus;
  std::optional<future::Task<void>> timer;
};

// How long the first keystrokes of a longer binding wait for the rest.
inline constexpr std::chrono::seconds kPendingInputTimeout{1};

// What dispatch_event tells the native side.
using DispatchEventResult = platform::DispatchEventResult;

class InputDispatcher {
 public:
  // The window's two frames, which outlive the part. The pointer and
  // keyboard state start as `native` reports them.
  InputDispatcher(Frame& rendered_frame, Frame& next_frame, const platform::PlatformWindow& native);
  InputDispatcher(const InputDispatcher&) = delete;
  InputDispatcher& operator=(const InputDispatcher&) = delete;

  // ---- Pointer and keyboard state ----
  // As the platform window reported them at creation, then as input moves
  // them. While a mouse listener whose view moved since it painted runs,
  // the position is moved back as its events are (Frame::mouse_listener_moves).
  geometry::Point<geometry::Pixels> mouse_position() const {
    return {mouse_position_.x - listener_moved_by_.x, mouse_position_.y - listener_moved_by_.y};
  }
  // How far the output of the mouse listener running now has moved since it
  // painted (none outside one): what it keeps past its frame, in the
  // window's coordinates, is a position moved forward by this.
  geometry::Point<geometry::Pixels> listener_moved_by() const { return listener_moved_by_; }
  keyboard::Modifiers modifiers() const { return modifiers_; }
  bool capslock() const { return capslock_; }
  // The last input was a key down, a key up or a change of the modifiers
  // (focus rings show for keyboard users).
  bool last_input_keyboard() const { return last_input_keyboard_; }
  // The rendered frame's hitboxes under the pointer, as the last draw found them.
  const hitbox::MouseHitTest& mouse_hit_test() const { return mouse_hit_test_; }

  // ---- Input (`window` is the window dispatched in) ----
  DispatchEventResult dispatch_event(platform::PlatformInput event, Window& window, app::App& app);
  // Handles each replay on the focused node, each as a dispatch of its own:
  // its bindings' actions, else a plain key-down event whose character, when
  // nothing stopped it, is typed into the platform window's input handler.
  void replay_pending_input(dispatch::Replays replays, Window& window, app::App& app);
  // The pending keystrokes' timeout: replays what is still pending under the same focus.
  void replay_timed_out_input(Window& window, app::App& app);
  std::optional<PendingInput>& pending_input() { return pending_input_; }
  // Marks the event being dispatched as handled by default.
  void prevent_default() { default_prevented_ = true; }
  bool default_prevented() const { return default_prevented_; }
  // `observer(const KeystrokeEvent&, Window&, App&)` sees every key-down
  // this window dispatched that a binding's action handled or nothing
  // stopped, with that action. Active at once, until its subscription goes.
  using KeystrokeObserver = xstd::UniqueFunction<void(const dispatch::KeystrokeEvent&, Window&, app::App&)>;
  subscription::Subscription observe_keystrokes(KeystrokeObserver observer);
  // `observer(Window&, App&)` runs after each key-down and each timed-out
  // sequence, when the pending input may have changed; it stays while it
  // returns true and its subscription lives. Active at once.
  using PendingInputObserver = xstd::UniqueFunction<bool(Window&, app::App&)>;
  subscription::Subscription observe_pending_input(PendingInputObserver observer);

  // ---- Mouse listeners, cursors and window controls (the frame being built) ----
  // `listener(const E&, DispatchPhase, Window&, App&)` receives every E of
  // the next frame's mouse events, once per phase: capture in registration
  // order, bubble in reverse. It decides by the phase itself.
  template <typename E, typename F>
  void on_mouse_event(F listener) {
    on_any_mouse_event(dispatch::typed_listener<E>(std::move(listener)));
  }
  // The untyped form: every mouse event, as an AnyRef.
  void on_any_mouse_event(dispatch::MouseListener listener);
  // Shows `style` while `hitbox` is hovered (the last hovered request wins).
  void set_cursor_style(style::CursorStyle style, const hitbox::Hitbox& hitbox);
  // Shows `style` anywhere in the window, over every hitbox request (the
  // last window-wide request wins).
  void set_window_cursor_style(style::CursorStyle style);
  // Records that `hitbox` is the title bar's drag area or one of its buttons.
  void insert_window_control_hitbox(windowing::WindowControlArea area, const hitbox::Hitbox& hitbox);
  // The window control under the pointer: the first recorded whose hitbox
  // the last hit test found (hovered or not); none without one.
  std::optional<windowing::WindowControlArea> hit_test_window_control() const;

  // ---- Tooltips ----
  // Files a request for `tooltip` in the next frame under a new id (each
  // request gets its own); the draw shows the last one still visible.
  tooltip::TooltipId request_tooltip(tooltip::AnyTooltip tooltip);

  // ---- Actions ----
  // Dispatches the action along the rendered frame's path to `node` now, as
  // a dispatch of its own.
  void dispatch_action_on_node(dispatch::NodeIndex node, const action::Action& action, Window& window, app::App& app);

  // ---- After a draw, and when the window's activity changes ----
  // Hit-tests the pointer against `built`, the frame a draw just built.
  void hit_test_pointer(const Frame& built);
  // Chooses the cursor from the rendered frame's requests and the hitboxes
  // under the pointer (after a draw, and when those change).
  void set_cursor(app::App& app);
  // Takes the keyboard state from the platform window.
  void read_keyboard_state(const platform::PlatformWindow& native);

 private:
  // Records what the event says of the pointer and modifiers, and turns a
  // file drag into the mouse event it stands for.
  platform::PlatformInput convert_input(platform::PlatformInput event, app::App& app);
  // The event of the key path is a key down, a key up or a change of the modifiers.
  void dispatch_key_event(const platform::PlatformInput& event, dispatch::Propagation& propagation, Window& window,
                          app::App& app);
  // The keystroke a change of the modifiers stands for: a lone modifier let go.
  std::optional<keyboard::Keystroke> lone_modifier_keystroke(const keyboard::Modifiers& modifiers);
  // The key listeners, then the modifiers-changed listeners, then the
  // observers; then a key-down's text is typed.
  void finish_dispatch_key_event(const platform::PlatformInput& event, const dispatch::DispatchPath& path,
                                 std::vector<keymap::KeyContext> context_stack, dispatch::Propagation& propagation,
                                 Window& window, app::App& app);
  // The key listeners of the path: capture from the root, then bubble back.
  void dispatch_key_down_up_event(util::AnyRef event, const dispatch::DispatchPath& path,
                                  const dispatch::Propagation& propagation, Window& window, app::App& app);
  void dispatch_modifiers_changed(const keyboard::ModifiersChangedEvent& event, const dispatch::DispatchPath& path,
                                  const dispatch::Propagation& propagation, Window& window, app::App& app);
  // Key-downs only.
  void dispatch_keystroke_observers(const platform::PlatformInput& event, const action::Action* action,
                                    std::vector<keymap::KeyContext> context_stack, Window& window, app::App& app);
  void notify_pending_input_observers(Window& window, app::App& app);
  // Types `text` into the platform window's input handler, if it has one.
  void type_into_input_handler(std::string_view text, Window& window, app::App& app);
  // dispatch_action_on_node within the dispatch whose flag is `propagation`
  // (a binding's action is part of its key dispatch).
  void dispatch_action_in(dispatch::Propagation& propagation, dispatch::NodeIndex node, const action::Action& action,
                          Window& window, app::App& app);
  // The mouse listeners of the rendered frame, then the end of a drag.
  void dispatch_mouse_event(const platform::PlatformInput& event, const dispatch::Propagation& propagation,
                            Window& window, app::App& app);
  // Calls `listener` with `event`, which it sees moved back by `moved_by`
  // (how far its view moved since it painted), as it sees the pointer.
  void call_mouse_listener(dispatch::MouseListener& listener, geometry::Point<geometry::Pixels> moved_by,
                           const platform::PlatformInput& event, dispatch::DispatchPhase phase, Window& window,
                           app::App& app);
  // The pending timeout of `window`: waits, then replays what is still
  // pending under the same focus.
  future::Task<void> spawn_pending_input_timer(windowing::AnyWindowHandle window, app::App& app);
  static future::Future<void> replay_after_timeout(app::WeakApp app, windowing::AnyWindowHandle window);

  // The modifiers of the last change, and whether a key went down since a
  // first modifier was pressed.
  struct LoneModifierState {
    keyboard::Modifiers modifiers;
    bool saw_keystroke = false;
  };

  Frame& rendered_frame_;
  Frame& building_frame_;
  hitbox::MouseHitTest mouse_hit_test_;
  geometry::Point<geometry::Pixels> mouse_position_{};
  // How far the view of the mouse listener running now moved since it painted.
  geometry::Point<geometry::Pixels> listener_moved_by_{};
  keyboard::Modifiers modifiers_{};
  bool capslock_ = false;
  bool default_prevented_ = false;
  bool last_input_keyboard_ = false;
  std::optional<PendingInput> pending_input_;
  LoneModifierState lone_modifier_;
  std::uint64_t next_tooltip_id_ = 0;
  // Keyed by nothing (app::NoKey).
  subscription::SubscriberSet<std::monostate, KeystrokeObserver> keystroke_observers_;
  subscription::SubscriberSet<std::monostate, PendingInputObserver> pending_input_observers_;
};

}  // namespace zuda::window
