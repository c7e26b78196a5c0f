// Paint of an interactive element: its box around its content, and the
// listeners it registers for the coming frame.

#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "interactive_phase.h"
#include "xlog/xlog.h"
#include "zuda/action/action.h"
#include "zuda/app/app.h"
#include "zuda/app/drag.h"
#include "zuda/components/group_hitboxes.h"
#include "zuda/components/interactivity.h"
#include "zuda/dispatch/listener.h"
#include "zuda/tooltip/active_tooltip.h"
#include "zuda/window/focus_on_mouse_down.h"
#include "zuda/window/window.h"

namespace zuda::components {

namespace {

constexpr std::string_view kInteractivityPaintLogTarget = "zuda::components::interactive::interactivity";

using detail::debug_id;
using dispatch::DispatchPhase;
using dispatch::is_bubble;
using dispatch::is_capture;
using geometry::Pixels;
using geometry::Point;
using PendingPress = util::SharedCell<std::optional<mouse::MouseDownEvent>>;
using PendingKeyboardClick = util::SharedCell<std::optional<mouse::KeyboardButton>>;

// How far a pressed pointer moves (strictly more) before a drag starts.
constexpr double kDragThreshold = 2.0;

// Registers each listener of `listeners` (emptied) for its event type,
// told `hitbox`.
template <typename Event>
void register_mouse_listeners(std::vector<MouseListener<Event>>& listeners, const hitbox::Hitbox& hitbox,
                              window::Window& window) {
  for (MouseListener<Event>& listener : std::exchange(listeners, {})) {
    window.on_mouse_event<Event>([listener = std::move(listener), hitbox](const Event& event,
                                                                          dispatch::DispatchPhase phase,
                                                                          window::Window& window, app::App& app) {
      (*listener)(event, phase, hitbox, window, app);
    });
  }
}

template <typename Event>
void register_key_listeners(std::vector<KeyListener<Event>>& listeners, window::Window& window) {
  for (KeyListener<Event>& listener : std::exchange(listeners, {})) {
    window.on_key_event(dispatch::typed_listener<Event>(
        [listener = std::move(listener)](const Event& event, dispatch::DispatchPhase phase, window::Window& window,
                                         app::App& app) { (*listener)(event, phase, window, app); }));
  }
}

// Notifies the view being painted when the pointer's move changes whether
// `hitbox` is hovered, so it renders its hover style or cursor again.
void redraw_on_hover_change(const hitbox::Hitbox& hitbox, window::Window& window) {
  window.on_mouse_event<mouse::MouseMoveEvent>(
      [hitbox, was_hovered = hitbox.is_hovered(window.mouse_hit_test()), view = window.current_view()](
          const mouse::MouseMoveEvent&, DispatchPhase phase, window::Window& window, app::App& app) {
        if (is_capture(phase) && hitbox.is_hovered(window.mouse_hit_test()) != was_hovered) app.notify_entity(view);
      });
}

// The drag, taken out of the application: it ends here.
app::Drag take_drag(app::App& app) {
  app::Drag drag = *app.active_drag();
  app.clear_drag();
  return drag;
}

// A release over the element with a drag active: the first listener for the
// dragged type takes the drag and, unless the predicate refuses the value,
// receives it; a drop it received goes no further (a refused one goes on to
// the other listeners).
void register_drop(std::vector<DropListener> listeners, CanDropPredicate can_drop, const hitbox::Hitbox& hitbox,
                   window::Window& window) {
  window.on_mouse_event<mouse::MouseUpEvent>(
      [listeners = std::move(listeners), can_drop = std::move(can_drop), hitbox](
          const mouse::MouseUpEvent&, DispatchPhase phase, window::Window& window, app::App& app) {
        if (!is_bubble(phase) || app.active_drag() == nullptr || !hitbox.is_hovered(window.mouse_hit_test())) return;
        const xstd::TypeId dragged_type = app.active_drag()->value_type;
        for (const DropListener& drop : listeners) {
          if (drop.value_type != dragged_type) continue;
          const app::Drag drag = take_drag(app);
          if (can_drop && !(*can_drop)(drag.value, window, app)) return;
          (*drop.listener)(drag.value, window, app);
          window.refresh();
          app.stop_propagation();
          return;
        }
      });
}

// `position` as the window places it, from a listener whose output moved
// since it painted: what outlives the listener's frame.
Point<Pixels> in_window(Point<Pixels> position, const window::Window& window) {
  const Point<Pixels> moved_by = window.listener_moved_by();
  return {position.x + moved_by.x, position.y + moved_by.y};
}

// A left press over the element may become a click or a drag. It is kept
// where the window places it: the frame that completes it may be drawn anew.
void register_press_record(const PendingPress& pending, const hitbox::Hitbox& hitbox, window::Window& window) {
  window.on_mouse_event<mouse::MouseDownEvent>([pending, hitbox](const mouse::MouseDownEvent& event,
                                                                 DispatchPhase phase, window::Window& window,
                                                                 app::App&) {
    if (!is_bubble(phase) || event.button != mouse::MouseButton::Left ||
        !hitbox.is_hovered(window.mouse_hit_test())) {
      return;
    }
    mouse::MouseDownEvent press = event;
    press.position = in_window(event.position, window);
    *pending->borrow_mut() = press;
    window.refresh();
  });
}

// A pending press the pointer carried further than the threshold becomes a
// drag of the source's value (one drag per frame's source); the move that
// starts it goes no further.
void register_drag_start(std::optional<DragSource> source, const PendingPress& pending,
                         const util::SharedCell<ClickedState>& clicked, std::optional<style::CursorStyle> cursor,
                         const hitbox::Hitbox& hitbox, window::Window& window) {
  window.on_mouse_event<mouse::MouseMoveEvent>(
      [source = std::move(source), pending, clicked, cursor, hitbox](
          const mouse::MouseMoveEvent& event, DispatchPhase phase, window::Window& window, app::App& app) mutable {
        if (!is_bubble(phase) || app.active_drag() != nullptr) return;
        auto press = pending->borrow_mut();
        if (!*press) return;
        const Point<Pixels> at = in_window(event.position, window);
        const Point<Pixels> moved{at.x - (*press)->position.x, at.y - (*press)->position.y};
        if (moved.magnitude() <= kDragThreshold) return;
        std::optional<DragSource> started = std::exchange(source, std::nullopt);
        if (!started) return;
        *clicked->borrow_mut() = ClickedState{};
        const Point<Pixels> offset{event.position.x - hitbox.bounds.origin.x,
                                   event.position.y - hitbox.bounds.origin.y};
        element::AnyView view = (*started->build_view)(started->value, offset, window, app);
        app.set_drag(app::Drag{.value = std::move(started->value),
                               .value_type = started->value_type,
                               .view = std::move(view),
                               .cursor_offset = offset,
                               .cursor_style = cursor});
        *press = std::nullopt;
        window.refresh();
        app.stop_propagation();
      });
}

void call_click_listeners(std::span<const ClickListener> listeners, const mouse::ClickEvent& click,
                          window::Window& window, app::App& app) {
  for (const ClickListener& listener : listeners) (*listener)(click, window, app);
}

// Enter or Space without modifiers, as a keyboard click's button.
std::optional<mouse::KeyboardButton> keyboard_click_button(const keyboard::Keystroke& keystroke) {
  if (keystroke.modifiers != keyboard::Modifiers{}) return std::nullopt;
  if (keystroke.key == "enter") return mouse::KeyboardButton::Enter;
  if (keystroke.key == "space") return mouse::KeyboardButton::Space;
  return std::nullopt;
}

// Enter or Space pressed and released, without modifiers, on the focused
// element. The press must reach the element unhandled (no binding's action
// took it, no listener stopped it): a release alone, after a press that
// chose an item of a list or sent a message, clicks nothing.
void register_keyboard_click(std::vector<ClickListener> listeners, const PendingKeyboardClick& pending,
                             const geometry::Bounds<Pixels>& bounds, window::Window& window) {
  window.on_key_event(dispatch::typed_listener<keyboard::KeyDownEvent>(
      [pending](const keyboard::KeyDownEvent& event, DispatchPhase phase, window::Window& window, app::App&) {
        if (!is_bubble(phase) || window.default_prevented()) return;
        *pending->borrow_mut() = keyboard_click_button(event.keystroke);
      }));
  window.on_key_event(dispatch::typed_listener<keyboard::KeyUpEvent>(
      [listeners = std::move(listeners), pending, bounds](const keyboard::KeyUpEvent& event, DispatchPhase phase,
                                                          window::Window& window, app::App& app) {
        if (!is_bubble(phase) || window.default_prevented()) return;
        const std::optional<mouse::KeyboardButton> button = keyboard_click_button(event.keystroke);
        if (!button) return;
        if (std::exchange(*pending->borrow_mut(), std::nullopt) != button) return;
        call_click_listeners(listeners, mouse::ClickEvent{mouse::KeyboardClickEvent{*button, bounds}}, window, app);
      }));
}

// A release completes the pending press: over the element (capture) it is
// kept for the bubble phase, which fires the click; anywhere else it is
// dropped.
void register_click(std::vector<ClickListener> listeners, const PendingPress& pending, const hitbox::Hitbox& hitbox,
                    window::Window& window) {
  window.on_mouse_event<mouse::MouseUpEvent>(
      [listeners = std::move(listeners), pending, hitbox, completing = std::optional<mouse::MouseDownEvent>()](
          const mouse::MouseUpEvent& event, DispatchPhase phase, window::Window& window, app::App& app) mutable {
        if (is_capture(phase)) {
          std::optional<mouse::MouseDownEvent> press = std::exchange(*pending->borrow_mut(), std::nullopt);
          if (!press) return;
          if (hitbox.is_hovered(window.mouse_hit_test())) completing = std::move(press);
          window.refresh();
        } else if (completing) {
          mouse::MouseUpEvent release = event;
          release.position = in_window(event.position, window);
          const mouse::ClickEvent click{mouse::MouseClickEvent{*std::exchange(completing, std::nullopt), release}};
          call_click_listeners(listeners, click, window, app);
        }
      });
}

// Tells the hover listener when the element's hover changes; a pending press
// or any drag counts as not hovered.
void register_hover_listener(HoverListener listener, const util::SharedCell<bool>& hover, const PendingPress& pending,
                             const hitbox::Hitbox& hitbox, window::Window& window) {
  window.on_mouse_event<mouse::MouseMoveEvent>(
      [listener = std::move(listener), hover, pending, hitbox](const mouse::MouseMoveEvent&, DispatchPhase phase,
                                                               window::Window& window, app::App& app) {
        if (!is_bubble(phase)) return;
        const bool hovered = !pending->borrow()->has_value() && app.active_drag() == nullptr &&
                             hitbox.is_hovered(window.mouse_hit_test());
        if (std::exchange(*hover->borrow_mut(), hovered) == hovered) return;
        if (listener) (*listener)(hovered, window, app);
      });
}

// The window's tooltip handlers for the element: hovered while no press is
// pending.
void register_tooltip(TooltipBuilder builder, const tooltip::SharedActiveTooltip& active,
                      std::optional<tooltip::TooltipId> tooltip_id, const PendingPress& pending,
                      const hitbox::Hitbox& hitbox, window::Window& window) {
  tooltip::TooltipCallbacks callbacks{
      .build = std::make_shared<const tooltip::TooltipCallbacks::Build>(
          [build = std::move(builder.build), hoverable = builder.hoverable](
              window::Window& window, app::App& app) -> std::optional<tooltip::BuiltTooltip> {
            return tooltip::BuiltTooltip{(*build)(window, app), hoverable};
          }),
      .is_hovered = std::make_shared<const tooltip::TooltipCallbacks::IsHovered>(
          [pending, hitbox](const window::Window& window) {
            return !pending->borrow()->has_value() && hitbox.is_hovered(window.mouse_hit_test());
          }),
      .is_hovered_during_prepaint = std::make_shared<const tooltip::TooltipCallbacks::IsHovered>(
          [pending, bounds = hitbox.bounds](const window::Window& window) {
            return !pending->borrow()->has_value() && hitbox::ContentMask{bounds}.contains(window.mouse_position());
          }),
  };
  tooltip::register_tooltip_mouse_handlers(active, tooltip_id, std::move(callbacks), window);
}

// Any release ends the pressed look, also that of a press made since the
// frame was painted: a press and its release can both arrive before the
// next frame.
void register_release_active(const util::SharedCell<ClickedState>& clicked, window::Window& window) {
  window.on_mouse_event<mouse::MouseUpEvent>(
      [clicked](const mouse::MouseUpEvent&, DispatchPhase phase, window::Window& window, app::App&) {
        if (!is_capture(phase) || std::exchange(*clicked->borrow_mut(), ClickedState{}) == ClickedState{}) return;
        window.refresh();
      });
}

// Any press over the element, or over its active group, that nothing
// handled before shows the pressed look from the next frame.
void register_press_active(std::optional<hitbox::HitboxId> group_hitbox,
                           const util::SharedCell<ClickedState>& clicked, const hitbox::Hitbox& hitbox,
                           window::Window& window) {
  window.on_mouse_event<mouse::MouseDownEvent>(
      [group_hitbox, clicked, hitbox](const mouse::MouseDownEvent&, DispatchPhase phase, window::Window& window,
                                      app::App&) {
        if (!is_bubble(phase) || window.default_prevented()) return;
        const hitbox::MouseHitTest& hit_test = window.mouse_hit_test();
        const ClickedState pressed{
            .group = group_hitbox && hitbox::Hitbox{.id = *group_hitbox}.is_hovered(hit_test),
            .element = hitbox.is_hovered(hit_test),
        };
        if (!pressed.group && !pressed.element) return;
        *clicked->borrow_mut() = pressed;
        window.refresh();
      });
}

// How a wheel delta moves a scroll container.
struct ScrollAxes {
  geometry::Point<style::Overflow> overflow;
  bool restrict_to_axis = false;
  bool allow_concurrent = false;

  // Each scrolling axis takes its own delta; one alone also takes the
  // other's unless restricted. Without concurrency only the larger stays.
  Point<Pixels> scroll_by(Point<Pixels> delta) const {
    const bool x_scrolls = overflow.x == style::Overflow::Scroll;
    const bool y_scrolls = overflow.y == style::Overflow::Scroll;
    const auto along = [this](bool scrolls, Pixels own, Pixels other, bool other_scrolls) {
      if (!scrolls) return Pixels(0.0f);
      if (own.value != 0.0f) return own;
      return !restrict_to_axis && !other_scrolls ? other : Pixels(0.0f);
    };
    Point<Pixels> scroll{along(x_scrolls, delta.x, delta.y, y_scrolls), along(y_scrolls, delta.y, delta.x, x_scrolls)};
    if (!allow_concurrent && scroll.x.value != 0.0f && scroll.y.value != 0.0f) {
      if (std::abs(scroll.x.value) > std::abs(scroll.y.value)) {
        scroll.y = Pixels(0.0f);
      } else {
        scroll.x = Pixels(0.0f);
      }
    }
    return scroll;
  }
};

}  // namespace

void Interactivity::paint(const element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
                          const std::optional<hitbox::Hitbox>& hitbox, window::Window& window, app::App& app,
                          ContentCallback content) {
  XLOG_DEBUG_T(kInteractivityPaintLogTarget, "paint, unique_element_id={}", debug_id(id));
  hovered.reset();
  if (hitbox) hovered = hitbox->is_hovered(window.mouse_hit_test());

  detail::with_interactive_state(id, window, [&](ElementState* state, window::Window& window) {
    const style::Style style = compute_style_internal(hitbox ? &*hitbox : nullptr, state, window, app);
    paint_hover_group_handler(window, app);
    if (style.visibility == style::Visibility::Hidden) return false;

    const std::optional<std::int64_t> tab_group_index = tab_group ? tab_index : std::nullopt;
    if (focus_handle) window.next_frame().tab_stops.insert(*focus_handle);
    XLOG_DEBUG_T(kInteractivityPaintLogTarget, "style.text={:?}", style.text);

    window.with_element_opacity(style.opacity, [&] {
      style.paint(bounds, window.paint_context(), [&] {
        window.with_text_style(detail::text_to_push(style), [&] {
          window.with_content_mask(style.overflow_mask(bounds, window.rem_size()), [&] {
            focus::TabStopMap& tab_stops = window.next_frame().tab_stops;
            if (tab_group_index) tab_stops.begin_group(*tab_group_index);
            if (hitbox) {
              if (const app::Drag* drag = app.active_drag()) {
                if (drag->cursor_style) window.set_window_cursor_style(*drag->cursor_style);
              } else if (style.mouse_cursor) {
                window.set_cursor_style(*style.mouse_cursor, *hitbox);
              }
              if (group) GroupHitboxes::push(*group, hitbox->id, app);
              if (window_control_area_kind) window.insert_window_control_hitbox(*window_control_area_kind, *hitbox);
              paint_mouse_listeners(*hitbox, state, window, app);
              paint_scroll_listener(*hitbox, style, window, app);
            }
            paint_keyboard_listeners(window, app);
            content(style, window, app);
            if (hitbox && group) GroupHitboxes::pop(*group, app);
            if (tab_group_index) window.next_frame().tab_stops.end_group();
          });
        });
      });
    });
    return true;
  });
}

void Interactivity::paint_keyboard_listeners(window::Window& window, app::App&) {
  if (key_context) window.set_key_context(*key_context);
  register_key_listeners(key_down_listeners, window);
  register_key_listeners(key_up_listeners, window);
  for (ModifiersChangedListener& listener : std::exchange(modifiers_changed_listeners, {})) {
    window.on_modifiers_changed(
        [listener = std::move(listener)](const keyboard::ModifiersChangedEvent& event, window::Window& window,
                                         app::App& app) { (*listener)(event, window, app); });
  }
  for (ActionListener& entry : std::exchange(action_listeners, {})) {
    window.on_action(entry.action_type,
                     [listener = std::move(entry.listener)](const action::Action& action, dispatch::DispatchPhase phase,
                                                            window::Window& window,
                                                            app::App& app) { (*listener)(action, phase, window, app); });
  }
}

void Interactivity::paint_hover_group_handler(window::Window& window, app::App& app) {
  if (!group_hover_style) return;
  const std::optional<hitbox::HitboxId> id = GroupHitboxes::get(group_hover_style->group, app);
  if (id) redraw_on_hover_change(hitbox::Hitbox{.id = *id}, window);
}

void Interactivity::paint_mouse_listeners(const hitbox::Hitbox& hitbox, ElementState* state, window::Window& window,
                                          app::App& app) {
  if (focus_handle) window.on_any_mouse_event(window::focus_on_mouse_down(*focus_handle, hitbox.id));
  register_mouse_listeners(mouse_down_listeners, hitbox, window);
  register_mouse_listeners(mouse_up_listeners, hitbox, window);
  register_mouse_listeners(mouse_move_listeners, hitbox, window);
  register_mouse_listeners(scroll_wheel_listeners, hitbox, window);
  if (hover_style || base_style->mouse_cursor || (app.active_drag() != nullptr && !drag_over_styles.empty())) {
    redraw_on_hover_change(hitbox, window);
  }
  if (!drop_listeners.empty()) {
    register_drop(std::exchange(drop_listeners, {}), std::exchange(can_drop_predicate, nullptr), hitbox, window);
  }

  if (!state) {
    // Clicks, drags, hover and tooltips need somewhere to keep the press.
    click_listeners.clear();
    drag_listener.reset();
    return;
  }
  if (!click_listeners.empty() || drag_listener) {
    const auto& pending = util::ensure_shared_cell(state->pending_mouse_down);
    const auto& clicked = util::ensure_shared_cell(state->clicked_state);
    register_press_record(pending, hitbox, window);
    register_drag_start(std::exchange(drag_listener, std::nullopt), pending, clicked, base_style->mouse_cursor,
                        hitbox, window);
    const auto& pending_key = util::ensure_shared_cell(state->pending_keyboard_click);
    if (focus_handle && window.is_focused(focus_handle->focus_id())) {
      register_keyboard_click(click_listeners, pending_key, hitbox.bounds, window);
    } else {
      // A key held while the focus left is no click when the focus returns.
      *pending_key->borrow_mut() = std::nullopt;
    }
    register_click(std::exchange(click_listeners, {}), pending, hitbox, window);
  }
  if (hover_style || hover_listener) {
    register_hover_listener(std::exchange(hover_listener, nullptr),
                            util::ensure_shared_cell(state->hover_state, false),
                            util::ensure_shared_cell(state->pending_mouse_down), hitbox, window);
  }
  if (tooltip_builder) {
    register_tooltip(*std::exchange(tooltip_builder, std::nullopt), tooltip::ensure_active_tooltip(state->active_tooltip),
                     tooltip_id, util::ensure_shared_cell(state->pending_mouse_down), hitbox, window);
  }
  const auto& clicked = util::ensure_shared_cell(state->clicked_state);
  if (*clicked->borrow() == ClickedState{}) {
    std::optional<hitbox::HitboxId> group_hitbox;
    if (group_active_style) group_hitbox = GroupHitboxes::get(group_active_style->group, app);
    register_press_active(group_hitbox, clicked, hitbox, window);
  }
  register_release_active(clicked, window);
}

void Interactivity::paint_scroll_listener(const hitbox::Hitbox& hitbox, const style::Style& style,
                                          window::Window& window, app::App&) {
  if (!scroll_offset) return;
  window.on_mouse_event<mouse::ScrollWheelEvent>(
      [offset = scroll_offset, hitbox, line_height = window.line_height(), view = window.current_view(),
       axes = ScrollAxes{.overflow = style.overflow,
                         .restrict_to_axis = style.restrict_scroll_to_axis,
                         .allow_concurrent = style.allow_concurrent_scroll}](
          const mouse::ScrollWheelEvent& event, DispatchPhase phase, window::Window& window, app::App& app) {
        if (!is_bubble(phase) || !hitbox.should_handle_scroll(window.mouse_hit_test())) return;
        const Point<Pixels> delta = axes.scroll_by(event.delta.pixel_delta(line_height));
        bool changed = false;
        {
          auto current = offset->borrow_mut();
          const Point<Pixels> old = *current;
          current->x += delta.x;
          current->y += delta.y;
          changed = *current != old;
        }
        if (changed) app.notify_entity(view);
      });
}

}  // namespace zuda::components
