/*
 * Sizes an invisible element to its parent, then on paint registers the listeners that turn mouse
 * input over it into window-move and window-menu requests. The element keeps no state of its own:
 * each listener holds a copy of the painted bounds and tests positions with contains_inclusive, so
 * it doesn't depend on the element living on.
 */
#include "title_bar/title_bar_element.h"

#include "geometry/definite_length.h"
#include "zuda/dispatch/dispatch_phase.h"
#include "zuda/mouse/mouse_button.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/style/style.h"
#include "zuda/window/window.h"

namespace title_bar {

using zuda::dispatch::DispatchPhase;
using zuda::mouse::MouseButton;

bool contains_inclusive(const geometry::Bounds<geometry::Pixels>& bounds,
                        const geometry::Point<geometry::Pixels>& point) {
  // Plain float comparisons, so that a NaN coordinate fails every one.
  const float x = point.x.value;
  const float y = point.y.value;
  const float left = bounds.origin.x.value;
  const float top = bounds.origin.y.value;
  // For a 200 × 34 area at (10, 20) this accepts x from 10 to 210 and y from 20 to 54. Keep the
  // test in this positive form: the negated one, asking whether the point is outside, would let a
  // NaN through.
  return x >= left && x <= left + bounds.size.width.value && y >= top && y <= top + bounds.size.height.value;
}

zuda::element::LayoutRequest<zuda::element::NoState> TitleBarElement::request_layout(
    const zuda::element::UniqueElementId*, zuda::window::Window& window, zuda::app::App& app) {
  zuda::style::Style style;
  style.flex_grow = 1.0f;
  style.flex_shrink = 1.0f;
  style.size = {geometry::relative(1.0f), geometry::relative(1.0f)};
  return {window.request_layout(style, std::nullopt, app), {}};
}

void TitleBarElement::paint(const zuda::element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>& bounds,
                            zuda::element::NoState&, zuda::element::NoState&, zuda::window::Window& window,
                            zuda::app::App&) {
  // Each event reaches a window listener once per phase; the requests are made once, on the way back up.
  window.on_mouse_event<zuda::mouse::MouseMoveEvent>(
      [bounds](const zuda::mouse::MouseMoveEvent& event, DispatchPhase phase, zuda::window::Window& window,
               zuda::app::App&) {
        if (phase != DispatchPhase::Bubble) return;
        // With no button held, pressed_button is empty and so never equals Left. Nothing is
        // remembered between moves, so each move that qualifies makes the request again.
        if (event.pressed_button == MouseButton::Left && contains_inclusive(bounds, event.position)) {
          window.start_window_move();
        }
      });
  window.on_mouse_event<zuda::mouse::MouseUpEvent>(
      [bounds](const zuda::mouse::MouseUpEvent& event, DispatchPhase phase, zuda::window::Window& window,
               zuda::app::App&) {
        if (phase != DispatchPhase::Bubble) return;
        if (event.button == MouseButton::Right && contains_inclusive(bounds, event.position)) {
          window.show_window_menu(event.position);
        }
      });
}

}  // namespace title_bar
