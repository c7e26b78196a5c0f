/*
 * Takes a window's platform events and runs the listeners, bindings and actions they concern.
 * dispatch_event records the pointer and modifier state, turns file drags into mouse events, then
 * follows the mouse path or the key path. Mouse events go through the rendered frame's flat
 * listener list, key events through the dispatch path of the focused node. Both are steered by one
 * propagation flag, which a listener turns off to end the dispatch. Registrations go into the
 * frame being built, while dispatch reads the rendered one. Keystrokes that may begin a longer
 * binding are held in pending_input_ until they complete it, fail or time out.
 */
#include "zuda/window/input_dispatcher.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "xlog/result_ext.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/app/drag.h"
#include "zuda/element/element.h"
#include "zuda/element/into_element.h"
#include "zuda/element/render.h"
#include "zuda/platform/platform.h"
#include "zuda/style/style.h"
#include "zuda/window/window.h"

namespace zuda::window {

using dispatch::DispatchPhase;

namespace {

// Calls `call(listener, phase)` for the listeners of the path's nodes,
// capturing from the root, then bubbling back up, until propagation stops;
// returns whether it is still on. `listeners_of(index)` hands out a copy of
// a node's list, since a listener may redraw the window and so replace the tree.
template <typename ListenersOf, typename Call>
bool capture_then_bubble(const dispatch::DispatchPath& path, const dispatch::Propagation& propagation,
                         ListenersOf listeners_of, Call call) {
  for (const dispatch::NodeIndex index : path) {
    for (const auto& listener : listeners_of(index)) {
      call(*listener, DispatchPhase::Capture);
      if (!propagation.on()) return false;
    }
  }
  // The path starts at the root, so walking it backwards begins at the innermost node.
  // Decrementing before the read keeps the end iterator from being dereferenced and lets an empty
  // path fall through.
  for (auto index = path.end(); index != path.begin();) {
    for (const auto& listener : listeners_of(*--index)) {
      call(*listener, DispatchPhase::Bubble);
      if (!propagation.on()) return false;
    }
  }
  return true;
}

}  // namespace

// Pointer and modifiers are read from the native window, so they are right before the first event
// arrives. No hit test is made yet, as that needs a built frame.
InputDispatcher::InputDispatcher(Frame& rendered_frame, Frame& next_frame, const platform::PlatformWindow& native)
    : rendered_frame_(rendered_frame),
      building_frame_(next_frame),
      mouse_position_(native.mouse_position()),
      modifiers_(native.modifiers()),
      capslock_(native.capslock()) {}

// Takes the frame as an argument, so a frame can be tested before it becomes the rendered one. The
// cursor is not touched here; set_cursor does that.
void InputDispatcher::hit_test_pointer(const Frame& built) { mouse_hit_test_ = built.hit_test(mouse_position_); }

void InputDispatcher::read_keyboard_state(const platform::PlatformWindow& native) {
  modifiers_ = native.modifiers();
  capslock_ = native.capslock();
}

//-----------------------------------------------------------------------------
// The entry
//-----------------------------------------------------------------------------

DispatchEventResult InputDispatcher::dispatch_event(platform::PlatformInput event, Window& window, app::App& app) {
  // Judged on the platform's own event, before convert_input can replace it.
  last_input_keyboard_ = platform::is_keyboard_input(event);
  // Starts afresh for each event, so the result reports only what this event's listeners
  // prevented.
  default_prevented_ = false;
  app::App::DispatchScope dispatching = app.begin_dispatch();
  dispatch::Propagation& propagation = dispatching.propagation();

  const platform::PlatformInput dispatched = convert_input(std::move(event), app);
  // The key path relies on this test: any_key_event accepts key down, key up and modifier changes
  // only.
  if (platform::is_keyboard_input(dispatched)) {
    dispatch_key_event(dispatched, propagation, window, app);
  } else {
    dispatch_mouse_event(dispatched, propagation, window, app);
  }
  // The flag belongs to the dispatch scope above, which therefore has to live until the result is
  // built.
  return DispatchEventResult{.propagate = propagation.on(), .default_prevented = default_prevented_};
}

namespace {

// What the window shows under the pointer while files from another
// application are dragged over it: nothing of its own.
struct ExternalPathsDragView {
  static constexpr std::string_view type_name = "zuda::window::ExternalPathsDragView";
  mouse::ExternalPaths paths;

  // An element without id, children or painting; it requests a node of default style only because
  // layout expects one from each element.
  struct Empty {
    using RequestLayoutState = element::NoState;
    using PrepaintState = element::NoState;
    std::optional<element::ElementId> element_id() const { return std::nullopt; }
    element::LayoutRequest<element::NoState> request_layout(const element::UniqueElementId*, Window& window,
                                                            app::App& app) {
      return {window.request_layout(style::Style{}, std::nullopt, app), {}};
    }
    element::NoState prepaint(const element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>&,
                              element::NoState&, Window&, app::App&) {
      return {};
    }
    void paint(const element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>&, element::NoState&,
               element::NoState&, Window&, app::App&) {}
  };

  Empty render(Window&, entity::Context<ExternalPathsDragView>&) { return {}; }
};

}  // namespace

platform::PlatformInput InputDispatcher::convert_input(platform::PlatformInput event, app::App& app) {
  using mouse::FileDropEvent;
  // Stored before any listener runs, so a listener that asks the window for the pointer or
  // modifiers gets the values of its own event.
  const auto pointer = [&](const auto& pointer_event) {
    mouse_position_ = pointer_event.position;
    modifiers_ = pointer_event.modifiers;
  };
  if (const auto* changed = std::get_if<keyboard::ModifiersChangedEvent>(&event)) {
    modifiers_ = changed->modifiers;
    capslock_ = changed->capslock;
  } else if (const auto* down = std::get_if<mouse::MouseDownEvent>(&event)) {
    pointer(*down);
  } else if (const auto* up = std::get_if<mouse::MouseUpEvent>(&event)) {
    pointer(*up);
  } else if (const auto* move = std::get_if<mouse::MouseMoveEvent>(&event)) {
    pointer(*move);
  } else if (const auto* scroll = std::get_if<mouse::ScrollWheelEvent>(&event)) {
    pointer(*scroll);
  } else if (const auto* exit = std::get_if<mouse::MouseExitEvent>(&event)) {
    // The pointer is outside: the last position inside stays.
    modifiers_ = exit->modifiers;
  } else if (auto* drop = std::get_if<FileDropEvent>(&event)) {
    // A file drag moves the pointer but never changes the modifiers.
    if (auto* entered = std::get_if<FileDropEvent::Entered>(&drop->kind)) {
      // Files entering the window become a drag of the application, so the usual move and up
      // listeners serve them. Entered and Updated turn into moves with the left button held,
      // Dropped into a release of that button.
      if (app.active_drag() == nullptr) {
        // A drag begun in the application stays what it is.
        mouse::ExternalPaths paths = entered->paths;
        // The paths are needed twice. The copy made above goes to the view, while the originals
        // move into the value that drop listeners read.
        app.set_drag(app::Drag{
            .value = std::make_shared<const mouse::ExternalPaths>(std::move(entered->paths)),
            .value_type = xstd::TypeId::of<mouse::ExternalPaths>(),
            .view = app.new_entity<ExternalPathsDragView>(
                [&](entity::Context<ExternalPathsDragView>&) { return ExternalPathsDragView{std::move(paths)}; }),
            .cursor_offset = entered->position,
            .cursor_style = std::nullopt,
        });
      }
      mouse_position_ = entered->position;
      // The move carries empty modifiers, but modifiers_ keeps what was last reported.
      return mouse::MouseMoveEvent{mouse_position_, mouse::MouseButton::Left, {}};
    }
    if (const auto* updated = std::get_if<FileDropEvent::Updated>(&drop->kind)) {
      mouse_position_ = updated->position;
      return mouse::MouseMoveEvent{mouse_position_, mouse::MouseButton::Left, {}};
    }
    if (const auto* dropped = std::get_if<FileDropEvent::Dropped>(&drop->kind)) {
      // The files land in this application: it comes to the front first.
      app.platform().activate(true);
      // The release takes the ordinary mouse path, whose last step clears the drag after the
      // listeners have seen the drop.
      mouse_position_ = dropped->position;
      return mouse::MouseUpEvent{mouse::MouseButton::Left, mouse_position_, {}, 1};
    }
    // Exited: the listeners see a drag that is over.
    app.clear_drag();
  }
  return event;
}

//-----------------------------------------------------------------------------
// The mouse path
//-----------------------------------------------------------------------------

void InputDispatcher::dispatch_mouse_event(const platform::PlatformInput& event,
                                           const dispatch::Propagation& propagation, Window& window, app::App& app) {
  // Tested again on each event, even without movement, because a redraw may have put something
  // else under the pointer.
  hitbox::MouseHitTest hit_test = rendered_frame_.hit_test(mouse_position_);
  // Both parts are compared, since the same ids can have another hover count: ids 3 and 7 go from
  // two hovered to one when hitbox 3 turns into BlockMouseExceptScroll.
  const bool changed = hit_test.hover_hitbox_count != mouse_hit_test_.hover_hitbox_count ||
                       !std::ranges::equal(hit_test.ids, mouse_hit_test_.ids);
  if (changed) {
    mouse_hit_test_ = std::move(hit_test);
    // An inactive window records the new hit test but leaves the cursor alone.
    if (window.active()) set_cursor(app);
  }

  // Out of the frame while they run: a listener may register or redraw.
  std::vector<std::optional<dispatch::MouseListener>> listeners = std::exchange(rendered_frame_.mouse_listeners, {});
  std::vector<geometry::Point<geometry::Pixels>> moves = std::exchange(rendered_frame_.mouse_listener_moves, {});
  // Compared after the loops to learn whether a listener caused a redraw.
  const std::uint64_t draws_before = window.frame_stamp().draw;
  // Capture runs in the order of registration, bubbling below in reverse. What was painted last,
  // and so lies on top, is the last to capture and the first to bubble.
  for (std::size_t ix = 0; ix < listeners.size(); ++ix) {
    // A slot may be empty. It is skipped rather than removed, because positions must keep matching
    // those in moves.
    if (!listeners[ix]) continue;
    call_mouse_listener(*listeners[ix], moves[ix], event, DispatchPhase::Capture, window, app);
    if (!propagation.on()) break;
  }
  if (propagation.on()) {
    // The index is tested before it is decremented: three listeners give 2, 1, 0, and an empty
    // list never enters the loop.
    for (std::size_t ix = listeners.size(); ix-- > 0;) {
      if (!listeners[ix]) continue;
      call_mouse_listener(*listeners[ix], moves[ix], event, DispatchPhase::Bubble, window, app);
      if (!propagation.on()) break;
    }
  }
  // A frame drawn meanwhile has listeners of its own.
  if (window.frame_stamp().draw == draws_before) {
    // Both lists go back together, also when propagation was stopped, or the next event would find
    // no listeners.
    rendered_frame_.mouse_listeners = std::move(listeners);
    rendered_frame_.mouse_listener_moves = std::move(moves);
  }

  // Comes after the listeners and regardless of propagation: they can still read the dragged
  // value, and a release ends the drag even when one of them stopped the event.
  if (app.active_drag() != nullptr) {
    if (std::holds_alternative<mouse::MouseMoveEvent>(event)) {
      // The dragged view follows the pointer.
      window.refresh();
    } else if (std::holds_alternative<mouse::MouseUpEvent>(event)) {
      app.clear_drag();
      window.refresh();
    }
  }
}

namespace {

// `event` as seen from output that moved by `moved_by` since it was painted.
platform::PlatformInput moved_back(platform::PlatformInput event, geometry::Point<geometry::Pixels> moved_by) {
  // For output moved by (0, -30) since it was painted, a pointer now at (50, 20) is reported at
  // (50, 50), where the listener's own coordinates expect it. Events without a position pass
  // unchanged.
  std::visit(
      [&](auto& typed) {
        if constexpr (requires { typed.position; }) {
          typed.position = {typed.position.x - moved_by.x, typed.position.y - moved_by.y};
        }
      },
      event);
  return event;
}

}  // namespace

// Output reused at another place keeps listeners that captured their old coordinates. The event is
// therefore shifted back for them, and listener_moved_by_ holds the offset for as long as the
// listener runs.
void InputDispatcher::call_mouse_listener(dispatch::MouseListener& listener, geometry::Point<geometry::Pixels> moved_by,
                                          const platform::PlatformInput& event, dispatch::DispatchPhase phase,
                                          Window& window, app::App& app) {
  const auto call = [&](const platform::PlatformInput& seen) {
    // The reference names the concrete event type, not the variant, and points into `seen`, so it
    // is valid only during the call.
    listener(std::visit([](const auto& typed) { return util::AnyRef::to(typed); }, seen), phase, window, app);
  };
  // Output that has not moved gets the event itself, without a copy.
  if (moved_by == geometry::Point<geometry::Pixels>{}) {
    call(event);
    return;
  }
  listener_moved_by_ = moved_by;
  // A destructor resets the offset, so it returns to zero even if the listener throws.
  struct Restore {
    geometry::Point<geometry::Pixels>& moved_by;
    ~Restore() { moved_by = {}; }
  } restore{listener_moved_by_};
  call(moved_back(event, moved_by));
}

// Each listener gets its offset at the same index, starting at zero. dispatch_mouse_event indexes
// both lists with one counter, so neither may grow alone.
void InputDispatcher::on_any_mouse_event(dispatch::MouseListener listener) {
  building_frame_.mouse_listeners.emplace_back(std::move(listener));
  building_frame_.mouse_listener_moves.emplace_back();
}

// Only noted here. set_cursor picks among the requests once this frame is the rendered one.
void InputDispatcher::set_cursor_style(style::CursorStyle style, const hitbox::Hitbox& hitbox) {
  building_frame_.cursor_styles.push_back({hitbox.id, style});
}

// A request without a hitbox holds wherever the pointer is, and beats those made for a hitbox.
void InputDispatcher::set_window_cursor_style(style::CursorStyle style) {
  building_frame_.cursor_styles.push_back({std::nullopt, style});
}

void InputDispatcher::insert_window_control_hitbox(windowing::WindowControlArea area, const hitbox::Hitbox& hitbox) {
  building_frame_.window_control_hitboxes.push_back({area, hitbox});
}

// Controls are tried in the order they were inserted. Each hitbox in the last hit test counts,
// including those below a BlockMouseExceptScroll hitbox, which are listed but not hovered.
std::optional<windowing::WindowControlArea> InputDispatcher::hit_test_window_control() const {
  for (const WindowControlHitbox& control : rendered_frame_.window_control_hitboxes) {
    if (std::ranges::find(mouse_hit_test_.ids, control.hitbox.id) != mouse_hit_test_.ids.end()) return control.area;
  }
  return std::nullopt;
}

void InputDispatcher::set_cursor(app::App& app) {
  // The last request made without a hitbox wins; before it, the last one
  // whose hitbox is hovered.
  std::optional<style::CursorStyle> chosen;
  const auto& requests = rendered_frame_.cursor_styles;
  // A hovered match does not end the search, because an earlier request without a hitbox still
  // overrides it. With style S for the window followed by H for a hovered hitbox, H is chosen
  // first and then replaced by S.
  for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
    if (!it->hitbox_id) {
      chosen = it->style;
      break;
    }
    if (!chosen && hitbox::Hitbox{.id = *it->hitbox_id}.is_hovered(mouse_hit_test_)) chosen = it->style;
  }
  app.platform().set_cursor_style(chosen.value_or(style::CursorStyle::Arrow));
}

tooltip::TooltipId InputDispatcher::request_tooltip(tooltip::AnyTooltip tooltip) {
  // The id comes from a running counter rather than the position in the list, so requests of
  // successive frames get different ids.
  const tooltip::TooltipId id{next_tooltip_id_++};
  building_frame_.tooltip_requests.push_back(tooltip::TooltipRequest{id, std::move(tooltip)});
  return id;
}

//-----------------------------------------------------------------------------
// The key path
//-----------------------------------------------------------------------------

namespace {

// The name of the one modifier set, in the order they are tested.
std::optional<std::string_view> lone_modifier_name(const keyboard::Modifiers& modifiers) {
  // Answers nothing for no modifier as well as for several: shift alone gives "shift", shift with
  // control gives no name.
  const std::pair<bool, std::string_view> flags[] = {{modifiers.shift, "shift"},
                                                    {modifiers.control, "control"},
                                                    {modifiers.alt, "alt"},
                                                    {modifiers.platform, "platform"},
                                                    {modifiers.function, "function"}};
  std::optional<std::string_view> name;
  for (const auto& [set, flag_name] : flags) {
    if (!set) continue;
    if (name) return std::nullopt;
    name = flag_name;
  }
  return name;
}

bool none(const keyboard::Modifiers& modifiers) { return modifiers == keyboard::Modifiers{}; }

// The result points into `event`, which must outlive it. Any event other than the three key events
// makes std::get throw.
util::AnyRef any_key_event(const platform::PlatformInput& event) {
  if (const auto* down = std::get_if<keyboard::KeyDownEvent>(&event)) return util::AnyRef::to(*down);
  if (const auto* up = std::get_if<keyboard::KeyUpEvent>(&event)) return util::AnyRef::to(*up);
  return util::AnyRef::to(std::get<keyboard::ModifiersChangedEvent>(event));
}

}  // namespace

// Lets a modifier tapped alone act as a keystroke. Pressing shift stores it and clears
// saw_keystroke; releasing it then yields the keystroke "shift". If a key goes down in between,
// dispatch_key_event sets saw_keystroke and the release yields nothing.
std::optional<keyboard::Keystroke> InputDispatcher::lone_modifier_keystroke(const keyboard::Modifiers& modifiers) {
  std::optional<keyboard::Keystroke> keystroke;
  if (none(modifiers) && !lone_modifier_.saw_keystroke) {
    if (const auto name = lone_modifier_name(lone_modifier_.modifiers)) {
      keystroke = keyboard::Keystroke{.key = std::string(*name), .key_text = std::nullopt, .modifiers = {}};
    }
  }
  // A first modifier pressed starts a new chance.
  if (none(lone_modifier_.modifiers) && lone_modifier_name(modifiers)) lone_modifier_.saw_keystroke = false;
  // Stored last, since both tests above compare the new modifiers with the previous ones.
  lone_modifier_.modifiers = modifiers;
  return keystroke;
}

void InputDispatcher::dispatch_key_event(const platform::PlatformInput& event, dispatch::Propagation& propagation,
                                         Window& window, app::App& app) {
  if (window.invalidator().is_dirty()) {
    // Dispatch against what the user sees now.
    window.draw(app);
  }
  // Read after the possible redraw, because node indices belong to one tree and drawing replaces
  // it.
  const dispatch::NodeIndex node = window.focused_node();
  const dispatch::DispatchTree& tree = rendered_frame_.dispatch_tree;
  const dispatch::DispatchPath path = tree.dispatch_path(node);

  std::optional<keyboard::Keystroke> keystroke;
  const auto* down = std::get_if<keyboard::KeyDownEvent>(&event);
  if (const auto* changed = std::get_if<keyboard::ModifiersChangedEvent>(&event)) {
    keystroke = lone_modifier_keystroke(changed->modifiers);
  } else if (down != nullptr) {
    // A key pressed while a modifier is held uses up that modifier's chance to count as tapped
    // alone.
    lone_modifier_.saw_keystroke = true;
    keystroke = down->keystroke;
  }
  // Key releases, and modifier changes that complete no tap, cannot match a binding and go
  // straight to the listeners.
  if (!keystroke) {
    finish_dispatch_key_event(event, path, tree.context_stack_for(path), propagation, window, app);
    return;
  }

  std::vector<keymap::KeyContext> context_stack = tree.context_stack_for(path);
  // Interceptors hear real key presses only, not the keystroke made from a tapped modifier.
  if (down != nullptr) {
    app.call_keystroke_interceptors(dispatch::KeystrokeEvent{*keystroke, nullptr, context_stack}, window);
    if (!propagation.on()) {
      // Intercepted: no binding is matched, the listeners still hear it.
      propagation.resume();
      finish_dispatch_key_event(event, path, std::move(context_stack), propagation, window, app);
      return;
    }
  }

  // A sequence begun under another focus does not continue here; dropping
  // it cancels its timer.
  std::optional<PendingInput> pending = std::exchange(pending_input_, std::nullopt);
  // Comparing the focus also covers a sequence begun with nothing focused, which goes on only
  // while that is still so.
  if (pending && pending->focus != window.focused()) pending.reset();
  dispatch::PendingKeystrokes typed_before;
  if (pending) typed_before = std::move(pending->keystrokes);

  // The held keystrokes are matched together with the new one. The result is worked off in a fixed
  // order: keystrokes to replay, then a sequence still open, then the bindings that matched.
  dispatch::KeyDispatchResult result = tree.dispatch_key(std::move(*keystroke), std::move(typed_before), path);
  // Replayed before anything else, so that text typed earlier lands ahead of whatever this
  // keystroke does.
  if (!result.to_replay.empty()) replay_pending_input(std::move(result.to_replay), window, app);
  if (!result.pending.empty()) {
    // Wait for the rest of the binding. The keystroke is held, not typed:
    // the platform must not type its character, or the replay would type
    // it a second time.
    pending.reset();
    // The focus is stored for the checks made when the sequence resumes or times out. Each held
    // keystroke starts a new timer, so the wait is counted from the latest one.
    pending_input_ = PendingInput{std::move(result.pending), window.focused(), spawn_pending_input_timer(window.handle(), app)};
    propagation.stop();
    notify_pending_input_observers(window, app);
    return;
  }
  // The first binding whose action is handled ends the dispatch.
  for (const keymap::KeyBinding& binding : result.bindings) {
    // dispatch_action_in turns propagation on again before it runs. A binding that nobody handled
    // thus leaves the way open for the next.
    dispatch_action_in(propagation, node, binding.action(), window, app);
    if (!propagation.on()) {
      // A handled binding ends the event here: the key listeners do not hear it and no text is
      // typed, but the observers learn which action ran.
      dispatch_keystroke_observers(event, &binding.action(), std::move(context_stack), window, app);
      notify_pending_input_observers(window, app);
      return;
    }
  }
  // Reached when no binding matched or each action was passed on.
  finish_dispatch_key_event(event, path, std::move(context_stack), propagation, window, app);
  notify_pending_input_observers(window, app);
}

void InputDispatcher::finish_dispatch_key_event(const platform::PlatformInput& event, const dispatch::DispatchPath& path,
                                                std::vector<keymap::KeyContext> context_stack,
                                                dispatch::Propagation& propagation, Window& window, app::App& app) {
  // The listeners come first and may stop the event; then neither the observers nor the text input
  // see it.
  dispatch_key_down_up_event(any_key_event(event), path, propagation, window, app);
  if (!propagation.on()) return;
  if (const auto* changed = std::get_if<keyboard::ModifiersChangedEvent>(&event)) {
    dispatch_modifiers_changed(*changed, path, propagation, window, app);
    if (!propagation.on()) return;
  }
  dispatch_keystroke_observers(event, nullptr, std::move(context_stack), window, app);
  // Nothing handled the key: it types its text here, once, and the platform
  // hears that the key was used.
  const auto* down = std::get_if<keyboard::KeyDownEvent>(&event);
  // Of all key events only a press types. Releases and modifier changes end with the listeners
  // above.
  if (down != nullptr && keyboard::types_text(down->text)) {
    type_into_input_handler(down->text, window, app);
    propagation.stop();
  }
}

// Sends held keystrokes through the bindings found for them, then through the key listeners, and
// finally types those nobody took. They do not pass through dispatch_key again, so they cannot be
// held a second time.
void InputDispatcher::replay_pending_input(dispatch::Replays replays, Window& window, app::App& app) {
  const dispatch::NodeIndex node = window.focused_node();
  const dispatch::DispatchPath path = rendered_frame_.dispatch_tree.dispatch_path(node);
  for (dispatch::Replay& replay : replays) {
    const platform::PlatformInput event = keyboard::KeyDownEvent{replay.keystroke, false};
    // Each keystroke has a dispatch scope of its own, so stopping one does not swallow those after
    // it.
    app::App::DispatchScope dispatching = app.begin_dispatch();
    dispatch::Propagation& propagation = dispatching.propagation();
    bool handled = false;
    for (const keymap::KeyBinding& binding : replay.bindings) {
      dispatch_action_in(propagation, node, binding.action(), window, app);
      if (!propagation.on()) {
        // The action is reported as on the direct path, but the context stack is left empty for a
        // replay.
        dispatch_keystroke_observers(event, &binding.action(), {}, window, app);
        handled = true;
        break;
      }
    }
    if (handled) continue;
    dispatch_key_down_up_event(any_key_event(event), path, propagation, window, app);
    // A keystroke that turned out to start no binding types its character.
    if (propagation.on() && replay.keystroke.key_text) type_into_input_handler(*replay.keystroke.key_text, window, app);
  }
}

void InputDispatcher::type_into_input_handler(std::string_view text, Window& window, app::App& app) {
  // The handler is taken out while it runs, because it receives the window it came from, and is
  // put back afterwards. Without a handler the text is dropped.
  std::optional<input::PlatformInputHandler> handler = window.platform_window().take_input_handler();
  if (!handler) return;
  handler->handler->replace_text_in_range(std::nullopt, text, window, app);
  window.platform_window().set_input_handler(std::move(*handler));
}

void InputDispatcher::dispatch_key_down_up_event(util::AnyRef event, const dispatch::DispatchPath& path,
                                                 const dispatch::Propagation& propagation, Window& window, app::App& app) {
  const dispatch::DispatchTree& tree = rendered_frame_.dispatch_tree;
  const auto listeners_of = [&](dispatch::NodeIndex index) {
    const dispatch::DispatchNode* node = tree.node(index);
    // An index the tree does not know gives an empty list, so the walk goes on to the next node.
    return node != nullptr ? node->key_listeners : std::vector<std::shared_ptr<dispatch::KeyListener>>{};
  };
  // The returned flag is not needed, as the callers look at propagation themselves.
  capture_then_bubble(path, propagation, listeners_of, [&](dispatch::KeyListener& listener, DispatchPhase phase) {
    listener(event, phase, window, app);
  });
}

void InputDispatcher::dispatch_modifiers_changed(const keyboard::ModifiersChangedEvent& event,
                                                 const dispatch::DispatchPath& path,
                                                 const dispatch::Propagation& propagation, Window& window, app::App& app) {
  // Bubbles only: from the innermost node to the root, with no capture pass.
  for (auto index = path.end(); index != path.begin();) {
    const dispatch::DispatchNode* node = rendered_frame_.dispatch_tree.node(*--index);
    if (node == nullptr) continue;
    // Runs over a copy, since a listener may redraw and replace the node's own list. The node is
    // looked up anew on each turn of the outer loop for the same reason.
    for (const auto& listener : std::vector(node->modifiers_changed_listeners)) {
      (*listener)(event, window, app);
      if (!propagation.on()) return;
    }
  }
}

void InputDispatcher::dispatch_keystroke_observers(const platform::PlatformInput& event, const action::Action* action,
                                          std::vector<keymap::KeyContext> context_stack, Window& window, app::App& app) {
  const auto* down = std::get_if<keyboard::KeyDownEvent>(&event);
  // Observers hear key presses only, so a tapped modifier that ran a binding is not reported to
  // them.
  if (down == nullptr) return;
  // The action is cloned because the event owns its action, while the caller only lends one; null
  // tells observers that no binding handled the key.
  const dispatch::KeystrokeEvent observed{down->keystroke, action != nullptr ? action->boxed_clone() : nullptr,
                                          std::move(context_stack)};
  keystroke_observers_.retain({}, [&](KeystrokeObserver& observer) {
    observer(observed, window, app);
    return true;
  });
}

void InputDispatcher::notify_pending_input_observers(Window& window, app::App& app) {
  // Each observer's own answer is passed on to retain, unlike the keystroke observers above, for
  // which it is always true.
  pending_input_observers_.retain({}, [&](PendingInputObserver& observer) { return observer(window, app); });
}

subscription::Subscription InputDispatcher::observe_keystrokes(KeystrokeObserver observer) {
  auto [subscription, activate] = keystroke_observers_.insert({}, std::move(observer));
  activate();
  // A structured binding is not moved implicitly on return, so the move has to be written out.
  return std::move(subscription);
}

subscription::Subscription InputDispatcher::observe_pending_input(PendingInputObserver observer) {
  auto [subscription, activate] = pending_input_observers_.insert({}, std::move(observer));
  activate();
  return std::move(subscription);
}

future::Future<void> InputDispatcher::replay_after_timeout(app::WeakApp app, windowing::AnyWindowHandle window) {
  // Both parameters are taken by value: the coroutine keeps its own copies across this wait, after
  // the lambda that started it may be gone.
  co_await app.background_executor().timer(kPendingInputTimeout);
  // Goes back through the window handle instead of holding the dispatcher, and a failed update,
  // for instance because the window has closed, is only logged.
  xlog::log_on_error(
      app.update_window(window, [](Window& window, app::App& app) { window.replay_timed_out_input(app); }));
}

future::Task<void> InputDispatcher::spawn_pending_input_timer(windowing::AnyWindowHandle window, app::App& app) {
  // The task is returned to be stored in PendingInput, so dropping the pending input cancels the
  // timer with it.
  return app.spawn([window](app::WeakApp app) { return replay_after_timeout(std::move(app), window); });
}

void InputDispatcher::replay_timed_out_input(Window& window, app::App& app) {
  // Taken out before anything runs, so observers and replayed actions find no input pending and
  // may start a sequence of their own.
  std::optional<PendingInput> pending = std::exchange(pending_input_, std::nullopt);
  // If the focus has moved since, the held keystrokes are discarded, not typed into another
  // element.
  if (!pending || pending->focus != window.focused()) return;
  const dispatch::DispatchTree& tree = rendered_frame_.dispatch_tree;
  // No further keystroke will come, so the tree is asked to settle the sequence with what it has.
  dispatch::Replays replays =
      tree.flush_dispatch(std::move(pending->keystrokes), tree.dispatch_path(window.focused_node()));
  // Observers hear that the wait is over before the replay acts on the keystrokes.
  notify_pending_input_observers(window, app);
  replay_pending_input(std::move(replays), window, app);
  // `pending` holds the timer task that is running this: it is cancelled
  // here and finishes harmlessly.
}

//-----------------------------------------------------------------------------
// Actions
//-----------------------------------------------------------------------------

void InputDispatcher::dispatch_action_on_node(dispatch::NodeIndex node, const action::Action& action, Window& window,
                                              app::App& app) {
  // Opens a dispatch of its own for an action that does not come from a key. The key path calls
  // dispatch_action_in with its own flag instead, because it has to read afterwards whether the
  // action was handled.
  app::App::DispatchScope dispatching = app.begin_dispatch();
  dispatch_action_in(dispatching.propagation(), node, action, window, app);
}

// Offers an action to the application and to the listeners on the node's path. On return,
// propagation being off means that it was handled, or stopped while capturing; on means that
// nobody took it.
void InputDispatcher::dispatch_action_in(dispatch::Propagation& propagation, dispatch::NodeIndex node,
                                         const action::Action& action, Window& window, app::App& app) {
  const xstd::TypeId type = action.type_id();
  const dispatch::DispatchTree& tree = rendered_frame_.dispatch_tree;
  const dispatch::DispatchPath path = tree.dispatch_path(node);
  const auto listeners_of = [&](dispatch::NodeIndex index) {
    std::vector<std::shared_ptr<dispatch::ActionListener>> matching;
    if (const dispatch::DispatchNode* on_path = tree.node(index)) {
      for (const dispatch::DispatchActionListener& entry : on_path->action_listeners) {
        // Sharing ownership keeps a listener alive through its call even if the redraw it causes
        // discards its node.
        if (entry.action_type == type) matching.push_back(entry.listener);
      }
    }
    return matching;
  };

  // An earlier binding or listener may have left the flag off, which would end this dispatch after
  // its first listener.
  propagation.resume();
  // The application is the outermost listener: first to capture, last to bubble.
  const bool app_listens = app.listens_for_action(type);
  if (app_listens) {
    app.dispatch_global_action(action, DispatchPhase::Capture, propagation);
    if (!propagation.on()) return;
  }
  const bool unhandled = capture_then_bubble(
      path, propagation, listeners_of, [&](dispatch::ActionListener& listener, DispatchPhase phase) {
        // A bubble listener handles the action unless it passes it on.
        if (phase == DispatchPhase::Bubble) propagation.stop();
        // Propagation is already off when a bubble listener starts, so one that declines the
        // action has to turn it back on itself. A capture listener works the other way round and
        // stops it explicitly.
        listener(action, phase, window, app);
      });
  // False means that a listener on the path ended the dispatch, so the application gets no bubble
  // call.
  if (!unhandled) return;
  if (app_listens) {
    app.dispatch_global_action(action, DispatchPhase::Bubble, propagation);
    // An action the application listens for is the application's to handle.
    propagation.stop();
  }
}

}  // namespace zuda::window
