// The record's own operations: resets, registration, the hitbox rule and
// style resolution.

#include "xstd/unique_function.h"
#include "zuda/components/interactivity.h"

#include <utility>

#include <fmt/format.h>

#include "xlog/fatal.h"
#include "xlog/xlog.h"
#include "zuda/app/app.h"
#include "zuda/app/drag.h"
#include "zuda/components/group_hitboxes.h"
#include "zuda/window/window.h"
#include "interactive_phase.h"

namespace zuda::components {

namespace {

// Turns handlers and style refinements set on an element into shared listeners and one resolved
// style. Registration wraps a handler in a closure that tests phase, button and hover when the
// event arrives, and stores it in a list. Paint later empties those lists into the window, binding
// the frame's hitbox, so handlers have to be registered before paint. Style resolution reads the
// hover and pressed cells in ElementState, which the listeners registered at paint write, so a
// pointer event changes the style computed for a later frame.
constexpr std::string_view kInteractivityLogTarget = "zuda::components::interactive::interactivity";

// Whether the innermost hitbox of `group` is hovered now.
bool group_hovered(const xstd::SharedString& group, const window::Window& window, app::App& app) {
  const std::optional<hitbox::HitboxId> id = GroupHitboxes::get(group, app);
  // With no hitbox registered for the group the answer is false. Paint pushes a group's hitbox
  // before the content and pops it after, so the answer depends on where in the tree this runs.
  return id && hitbox::Hitbox{.id = *id}.is_hovered(window.mouse_hit_test());
}

using dispatch::DispatchPhase;
using dispatch::is_bubble;
using dispatch::is_capture;

// The hitbox is a parameter because none exists yet when a handler is registered;
// register_mouse_listeners supplies the painted one.
template <typename Event>
using MouseSignature =
    void(const Event&, DispatchPhase, const hitbox::Hitbox&, window::Window&, app::App&);

// The stored form of a pointer handler: `handler(event, window, app)` runs
// when `runs(event, phase, hitbox, window)` says so.
template <typename Event, typename Runs>
MouseListener<Event> filtered_listener(Interactivity::Handler<Event> handler, Runs runs) {
  // The lambda is mutable because the stored handler may change its own state when called. The
  // filter runs first, so a rejected event never reaches the handler.
  return share_listener<MouseSignature<Event>>(
      [handler = std::move(handler), runs](const Event& event, DispatchPhase phase, const hitbox::Hitbox& hitbox,
                                           window::Window& window, app::App& app) mutable {
        if (runs(event, phase, hitbox, window)) handler(event, window, app);
      });
}

// Empties a list, releasing its listeners now but keeping its storage.
template <typename List>
void release_all(List& list) {
  list.clear();
}

}  // namespace

Interactivity::Interactivity() = default;
Interactivity::~Interactivity() = default;
Interactivity::Interactivity(const Interactivity&) = default;
Interactivity::Interactivity(Interactivity&&) noexcept = default;
Interactivity& Interactivity::operator=(const Interactivity&) = default;
Interactivity& Interactivity::operator=(Interactivity&&) noexcept = default;

//-----------------------------------------------------------------------------
// Resets
//-----------------------------------------------------------------------------

Interactivity& Interactivity::on_boxed_action_reset_() {
  // Listeners for all action types share this list, so the reset drops every one of them, not
  // those of a single type.
  release_all(action_listeners);
  return *this;
}

Interactivity& Interactivity::capture_key_down_reset_() {
  // Bubble listeners added by on_key_down live in the same list and are dropped too.
  release_all(key_down_listeners);
  return *this;
}

Interactivity& Interactivity::capture_key_up_reset_() {
  release_all(key_up_listeners);
  return *this;
}

Interactivity& Interactivity::on_modifiers_change_reset_() {
  release_all(modifiers_changed_listeners);
  return *this;
}

Interactivity& Interactivity::on_drop_reset_() {
  // The drop predicate and the drag-over styles stay, so compute_style_internal still applies them
  // while a drag is active.
  release_all(drop_listeners);
  return *this;
}

Interactivity& Interactivity::on_click_reset_() {
  // If a drag listener remains, paint still tracks presses for it and the release finds an empty
  // click list.
  release_all(click_listeners);
  return *this;
}

Interactivity& Interactivity::on_drag_reset_() {
  drag_listener.reset();
  return *this;
}

Interactivity& Interactivity::on_hover_reset_() {
  // With a hover style set, paint still registers the move listener that updates the hover cell;
  // it then has a null listener and tells nobody.
  hover_listener.reset();
  return *this;
}

//-----------------------------------------------------------------------------
// Registration
//-----------------------------------------------------------------------------

void Interactivity::on_mouse_down(mouse::MouseButton button, Handler<mouse::MouseDownEvent> handler) {
  mouse_down_listeners.push_back(
      filtered_listener(std::move(handler), [button](const mouse::MouseDownEvent& event, DispatchPhase phase,
                                                     const hitbox::Hitbox& hitbox, const window::Window& window) {
        // The hit test is read from the window at dispatch, so the answer follows the pointer
        // rather than the moment of registration. For a handler registered for Left, a Right press
        // over the element fails the button test.
        return is_bubble(phase) && event.button == button && hitbox.is_hovered(window.mouse_hit_test());
      }));
}

void Interactivity::on_any_mouse_down(Handler<mouse::MouseDownEvent> handler) {
  mouse_down_listeners.push_back(
      filtered_listener(std::move(handler), [](const mouse::MouseDownEvent&, DispatchPhase phase,
                                               const hitbox::Hitbox& hitbox, const window::Window& window) {
        return is_bubble(phase) && hitbox.is_hovered(window.mouse_hit_test());
      }));
}

void Interactivity::on_mouse_up(mouse::MouseButton button, Handler<mouse::MouseUpEvent> handler) {
  mouse_up_listeners.push_back(
      filtered_listener(std::move(handler), [button](const mouse::MouseUpEvent& event, DispatchPhase phase,
                                                     const hitbox::Hitbox& hitbox, const window::Window& window) {
        return is_bubble(phase) && event.button == button && hitbox.is_hovered(window.mouse_hit_test());
      }));
}

void Interactivity::on_mouse_up_out(mouse::MouseButton button, Handler<mouse::MouseUpEvent> handler) {
  mouse_up_listeners.push_back(
      filtered_listener(std::move(handler), [button](const mouse::MouseUpEvent& event, DispatchPhase phase,
                                                     const hitbox::Hitbox& hitbox, const window::Window& window) {
        // The inverse of on_mouse_up, and in the capture phase, so it runs before bubble handlers
        // get the release. Registered for Left, it hears a Left release outside the hitbox, but
        // neither a Left release inside nor a Right one outside.
        return is_capture(phase) && event.button == button && !hitbox.is_hovered(window.mouse_hit_test());
      }));
}

void Interactivity::on_mouse_move(Handler<mouse::MouseMoveEvent> handler) {
  mouse_move_listeners.push_back(
      filtered_listener(std::move(handler), [](const mouse::MouseMoveEvent&, DispatchPhase phase,
                                               const hitbox::Hitbox& hitbox, const window::Window& window) {
        return is_bubble(phase) && hitbox.is_hovered(window.mouse_hit_test());
      }));
}

void Interactivity::on_drag_move_of(
    xstd::TypeId value_type,
    xstd::UniqueFunction<void(const mouse::MouseMoveEvent&, const geometry::Bounds<geometry::Pixels>&,
                              const DraggedValue&, window::Window&, app::App&)>
        handler) {
  // There is no hover test here: a matching drag is reported wherever the pointer is, and the
  // handler gets the element's bounds to tell inside from outside.
  mouse_move_listeners.push_back(share_listener<MouseSignature<mouse::MouseMoveEvent>>(
      [value_type, handler = std::move(handler)](const mouse::MouseMoveEvent& event, DispatchPhase phase,
                                                 const hitbox::Hitbox& hitbox, window::Window& window,
                                                 app::App& app) mutable {
        if (!is_capture(phase)) return;
        const app::Drag* drag = app.active_drag();
        // The drag is looked up on each move because it can start or end after registration. The
        // type has to match exactly before the value is handed over.
        if (drag == nullptr || drag->value_type != value_type) return;
        // A reference of its own: the handler may end the drag.
        const DraggedValue value = drag->value;
        handler(event, hitbox.bounds, value, window, app);
      }));
}

void Interactivity::on_scroll_wheel(Handler<mouse::ScrollWheelEvent> handler) {
  scroll_wheel_listeners.push_back(
      filtered_listener(std::move(handler), [](const mouse::ScrollWheelEvent&, DispatchPhase phase,
                                               const hitbox::Hitbox& hitbox, const window::Window& window) {
        // Asks should_handle_scroll rather than is_hovered, the same test paint_scroll_listener
        // uses, so handlers and built-in scrolling agree on which element takes the wheel.
        return is_bubble(phase) && hitbox.should_handle_scroll(window.mouse_hit_test());
      }));
}

void Interactivity::on_action_of(xstd::TypeId action_type, Handler<action::Action> handler) {
  // The type is kept twice: in the entry, for paint to pass to window.on_action, and in the
  // closure, to check what arrives.
  action_listeners.push_back(ActionListener{
      action_type,
      share_listener<void(const action::Action&, DispatchPhase, window::Window&, app::App&)>(
          [action_type, handler = std::move(handler)](const action::Action& action, DispatchPhase phase,
                                                      window::Window& window, app::App& app) mutable {
            // Checked before the phase, so a mismatched action is reported in capture as well,
            // where the handler would not run.
            if (action.type_id() != action_type) {
              xlog::fatal(fmt::format("an action listener of {} was called with {}", action_type.name(),
                                      action.name()));
            }
            if (is_bubble(phase)) handler(action, window, app);
          }),
  });
}

void Interactivity::on_key_down(Handler<keyboard::KeyDownEvent> handler) {
  key_down_listeners.push_back(
      share_listener<void(const keyboard::KeyDownEvent&, DispatchPhase, window::Window&, app::App&)>(
          [handler = std::move(handler)](const keyboard::KeyDownEvent& event, DispatchPhase phase,
                                         window::Window& window, app::App& app) mutable {
            // No hitbox is involved: key events are not tied to the pointer, so the phase is the
            // sole condition here.
            if (is_bubble(phase)) handler(event, window, app);
          }));
}

void Interactivity::on_click(Handler<mouse::ClickEvent> handler) {
  // Stored without a filter, since register_click and register_keyboard_click call it only once a
  // press and its release have been matched. An element without an id never fires it:
  // paint_mouse_listeners clears the list when there is no state to hold the press.
  click_listeners.push_back(
      share_listener<void(const mouse::ClickEvent&, window::Window&, app::App&)>(std::move(handler)));
}

void Interactivity::tooltip(xstd::UniqueFunction<element::AnyView(window::Window&, app::App&)> build) {
  // There is one slot, so a second call replaces the first builder. The false marks the tooltip as
  // not hoverable.
  tooltip_builder = TooltipBuilder{share_listener<element::AnyView(window::Window&, app::App&)>(std::move(build)),
                                   false};
}

//-----------------------------------------------------------------------------
// Hitbox rule
//-----------------------------------------------------------------------------

bool Interactivity::should_insert_hitbox(const style::Style& style) const {
  // Without a hitbox, paint skips the mouse and scroll listeners, the cursor and the group
  // registration. Key and action listeners are left out because paint_keyboard_listeners runs
  // either way. The cursor is read from the style passed in, not from base_style.
  return focus_handle.has_value() || occludes_mouse || window_control_area_kind.has_value() ||
         style.mouse_cursor.has_value() || group.has_value() || scroll_offset != nullptr ||
         static_cast<bool>(hover_style) || group_hover_style.has_value() || hover_listener != nullptr ||
         !mouse_up_listeners.empty() || !mouse_down_listeners.empty() || !mouse_move_listeners.empty() ||
         !click_listeners.empty() || !scroll_wheel_listeners.empty() || drag_listener.has_value() ||
         !drop_listeners.empty() || tooltip_builder.has_value();
}

//-----------------------------------------------------------------------------
// Style resolution
//-----------------------------------------------------------------------------

style::Style Interactivity::compute_style_internal(const hitbox::Hitbox* hitbox, ElementState* state,
                                                   window::Window& window, app::App& app) {
  // Refinements are applied from weakest to strongest, so the order of the blocks is the
  // precedence: base, focus, hover or drag-over, then pressed. Moving a block changes which style
  // wins where two set the same field.
  style::Style style;
  style.refine(*base_style);

  if (focus_handle) {
    // Applied before focus_style, so the style for the element's own focus can override the one
    // for focus anywhere within it.
    if (in_focus_style && focus_handle->focus_id().within_focused(window, app)) style.refine(*in_focus_style);
    const bool focused = window.is_focused(focus_handle->focus_id());
    if (focus_style && focused) style.refine(*focus_style);
    // Needs both focus and keyboard as the last input, so an element focused by a mouse press gets
    // focus_style without this one.
    if (focus_visible_style && focused && window.last_input_keyboard()) style.refine(*focus_visible_style);
  }

  if (hitbox) {
    const hitbox::MouseHitTest& hit_test = window.mouse_hit_test();
    // Hover styles are withheld during a drag; the drag-over styles below take their place. The
    // group's style goes first so the element's own can override it.
    if (app.active_drag() == nullptr) {
      if (group_hover_style && group_hovered(group_hover_style->group, window, app)) {
        style.refine(*group_hover_style->style);
      }
      if (hover_style && hitbox->is_hovered(hit_test)) style.refine_style_(*hover_style);
    }
    if (const app::Drag* active = app.active_drag()) {
      // Out of the application while the callbacks run: they see no drag.
      app::Drag drag = *active;
      // From here on the copy is used, as `active` points at the drag being cleared.
      app.clear_drag();
      // No predicate means every value is accepted; a refusal skips the group and the element
      // styles alike. Paint has to resolve the style before paint_mouse_listeners, which moves the
      // predicate into the drop listener and leaves null here.
      const bool refused = can_drop_predicate != nullptr && !(*can_drop_predicate)(drag.value, window, app);
      if (!refused) {
        // The loop does not stop at the first match: entries for the same type stack in list
        // order, the later ones on top.
        for (const GroupDragOverStyle& entry : group_drag_over_styles) {
          if (entry.value_type == drag.value_type && group_hovered(entry.style.group, window, app)) {
            style.refine(*entry.style.style);
          }
        }
        const bool hovered = hitbox->is_hovered(hit_test);
        for (const DragOverStyle& entry : drag_over_styles) {
          // This style is built from the dragged value on each resolution, and only for a matching
          // type with the pointer over the element.
          if (entry.value_type == drag.value_type && hovered) style.refine((*entry.style)(drag.value, window, app));
        }
      }
      // A drag a callback started gives way to the one taken.
      app.set_drag(std::move(drag));
    }
  }

  if (state) {
    // The value is copied out, so the borrow ends with the statement and the cell is free for
    // later writers. A cell missing on the first frame is created as false.
    const bool hovered = *util::ensure_shared_cell(state->hover_state, false)->borrow();
    XLOG_DEBUG_T(kInteractivityLogTarget, "is_hovered={}", hovered);
    // The last move's answer stands in until the hitbox exists; at paint the
    // frame's own hit test has answered, and content that slid away from a
    // still pointer is no longer hovered.
    if (hovered && hover_style && !hitbox) style.refine_style_(*hover_style);
    const ClickedState clicked = *util::ensure_shared_cell(state->clicked_state)->borrow();
    // The two flags are independent. A press inside the group but outside the element stores group
    // true and element false, so only the group style applies. When both are set the element's own
    // style comes last and wins.
    if (clicked.group && group_active_style) style.refine(*group_active_style->style);
    if (clicked.element && active_style) style.refine(*active_style);
  }
  return style;
}

style::Style Interactivity::compute_style(const element::UniqueElementId* id, const hitbox::Hitbox* hitbox,
                                          window::Window& window, app::App& app) {
  // For callers that do not already hold the element's state. Paint calls compute_style_internal
  // directly, because it runs inside with_interactive_state and the state for that id is already
  // taken out of the window.
  return detail::with_interactive_state(id, window, [&](ElementState* state, window::Window& window) {
    return compute_style_internal(hitbox, state, window, app);
  });
}

}  // namespace zuda::components
