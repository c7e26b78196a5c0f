/*
 * Builds a mouse-down listener that focuses a handle when the press lands on its hitbox, then
 * prevents the event's default so that later listeners of this kind leave the focus alone.
 */
#include "zuda/window/focus_on_mouse_down.h"

#include <utility>

#include "zuda/mouse/mouse_event.h"
#include "zuda/window/window.h"

namespace zuda::window {

dispatch::MouseListener focus_on_mouse_down(focus::FocusHandle handle, hitbox::HitboxId hitbox) {
  return dispatch::typed_listener<mouse::MouseDownEvent>(
      [handle = std::move(handle), hitbox](const mouse::MouseDownEvent&, dispatch::DispatchPhase phase,
                                           Window& window, app::App&) {
        // Bubbling runs the last registered listener first, so of several overlapping areas the
        // one registered last gets the focus.
        if (phase != dispatch::DispatchPhase::Bubble || window.default_prevented()) return;
        if (!hitbox::Hitbox{.id = hitbox}.is_hovered(window.mouse_hit_test())) return;
        // Nothing when focusing is disabled or the handle is focused already.
        window.focus(handle);
        window.prevent_default();
      });
}

}  // namespace zuda::window
