// Paint of an interactive element: its box around its content, and the
// listeners it registers for the coming frame.

#include <string>
#include <utility>

#include "interactive_phase.h"
#include "xlog/xlog.h"
#include "zuda/action/action.h"
#include "zuda/app/app.h"
#include "zuda/app/drag.h"
#include "zuda/components/group_hitboxes.h"
#include "zuda/components/interactivity.h"
#include "zuda/dispatch/listener.h"
#include "zuda/window/window.h"

namespace zuda::components {

namespace {

constexpr std::string_view kLogTarget = "zuda::components::interactive::interactivity";

using detail::debug_id;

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

}  // namespace

void Interactivity::paint(const element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
                          const std::optional<hitbox::Hitbox>& hitbox, window::Window& window, app::App& app,
                          ContentCallback content) {
  XLOG_DEBUG_T(kLogTarget, "paint, unique_element_id={}", debug_id(id));
  hovered.reset();
  if (hitbox) hovered = hitbox->is_hovered(window.mouse_hit_test());

  detail::with_interactive_state(id, window, [&](ElementState* state, window::Window& window) {
    const style::Style style = compute_style_internal(hitbox ? &*hitbox : nullptr, state, window, app);
    paint_hover_group_handler(window, app);
    if (style.visibility == style::Visibility::Hidden) return false;

    const std::optional<std::int64_t> tab_group_index = tab_group ? tab_index : std::nullopt;
    if (focus_handle) window.next_frame().tab_stops.insert(*focus_handle);
    XLOG_DEBUG_T(kLogTarget, "style.text={:?}", style.text);

    window.with_element_opacity(style.opacity, [&] {
      style.paint(bounds, window, app, [&](window::Window& window, app::App& app) {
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
  if (!id) return;
  const hitbox::Hitbox group_hitbox{.id = *id};
  const bool was_hovered = group_hitbox.is_hovered(window.mouse_hit_test());
  const entity::EntityId view = window.current_view();
  window.on_mouse_event<mouse::MouseMoveEvent>(
      [group_hitbox, was_hovered, view](const mouse::MouseMoveEvent&, dispatch::DispatchPhase phase,
                                        window::Window& window, app::App& app) {
        if (dispatch::is_capture(phase) && group_hitbox.is_hovered(window.mouse_hit_test()) != was_hovered) {
          app.notify_entity(view);
        }
      });
}

void Interactivity::paint_mouse_listeners(const hitbox::Hitbox& hitbox, ElementState*, window::Window& window,
                                          app::App&) {
  register_mouse_listeners(mouse_down_listeners, hitbox, window);
  register_mouse_listeners(mouse_up_listeners, hitbox, window);
  register_mouse_listeners(mouse_move_listeners, hitbox, window);
  register_mouse_listeners(scroll_wheel_listeners, hitbox, window);
}

}  // namespace zuda::components
