/*
 * Lays out, paints and watches a thin strip along one edge of a panel. The layout pass builds the
 * strip and picks up the state kept under the element's id; prepaint and paint then work on that
 * same strip, handed on in the frame state. Frame state and kept state share one pressed flag,
 * which the mouse listeners registered in paint set and clear. The passes depend on this order,
 * since the later ones use what layout stored.
 */
#include "headless/resizable/resizable_handle.h"

#include <utility>

#include "geometry/length.h"
#include "zuda/components/div.h"
#include "zuda/dispatch/dispatch_phase.h"
#include "zuda/mouse/mouse_button.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/style/cursor_style.h"
#include "zuda/window/required_element_state.h"
#include "zuda/window/window.h"

namespace headless::resizable {

namespace {

using geometry::Length;
using geometry::Pixels;
using geometry::px;

// `point` inside `bounds`, the edges included.
bool contains_with_edges(const geometry::Bounds<Pixels>& bounds, geometry::Point<Pixels> point) {
  // Both ends compare with <=, so a strip at x = 100 that is 1 px wide takes x = 100 and also x =
  // 101.
  return point.x.value >= bounds.origin.x.value && point.x.value <= (bounds.origin.x + bounds.size.width).value &&
         point.y.value >= bounds.origin.y.value && point.y.value <= (bounds.origin.y + bounds.size.height).value;
}

// The strip: 1 px across the axis with 4 px of padding on both sides,
// straddling the panel's leading edge, around a 1 px line.
zuda::components::Div strip(zuda::element::ElementId id, geometry::Axis axis) {
  const bool horizontal = geometry::is_horizontal(axis);
  zuda::components::Div line = zuda::components::div();
  zuda::components::Div strip = zuda::components::div();
  strip.interactivity().element_id = std::move(id);
  zuda::style::StyleRefinement& style = strip.style();
  // Absolute placement keeps the strip out of the panel's own flow, so it takes no room from the
  // content.
  style.position = xlayout::Position::Absolute;
  style.flex_shrink = 0.0f;
  if (horizontal) {
    style.inset.top = Length(px(0));
    // The offset cancels the leading padding: -4 + 4 = 0 puts the inner line right at the panel's
    // edge. Change the inset and the padding together, here and in the other branch.
    style.inset.left = Length(px(-4));
    style.size.width = Length(px(1));
    style.size.height = Length(geometry::relative(1.0f));
    style.padding.left = geometry::DefiniteLength(px(4));
    style.padding.right = geometry::DefiniteLength(px(4));
    style.mouse_cursor = zuda::style::CursorStyle::ResizeLeftRight;
    line.style().size.width = Length(px(1));
    line.style().size.height = Length(geometry::relative(1.0f));
  } else {
    style.inset.top = Length(px(-4));
    style.inset.left = Length(px(0));
    style.size.width = Length(geometry::relative(1.0f));
    style.size.height = Length(px(1));
    style.padding.top = geometry::DefiniteLength(px(4));
    style.padding.bottom = geometry::DefiniteLength(px(4));
    style.mouse_cursor = zuda::style::CursorStyle::ResizeUpDown;
    line.style().size.width = Length(geometry::relative(1.0f));
    line.style().size.height = Length(px(1));
  }
  strip.interactivity().occlude_mouse();
  strip.interactivity().group = xstd::SharedString::from_static("ResizableHandle");
  // The outer box is moved from here, so its id, style and interactivity must be set before this
  // point.
  return std::move(strip).child(std::move(line));
}

}  // namespace

zuda::element::LayoutRequest<ResizableHandle::RequestLayoutState> ResizableHandle::request_layout(
    const zuda::element::UniqueElementId* id, zuda::window::Window& window, zuda::app::App& app) {
  return zuda::window::with_required_element_state<ResizableHandleState, ResizableHandle>(
      id, window, [&](std::optional<ResizableHandleState> previous, zuda::window::Window& window) {
        // The first layout under an id finds no earlier state and starts from a default one; later
        // layouts carry on with the state returned below.
        ResizableHandleState state = previous ? std::move(*previous) : ResizableHandleState{};
        zuda::components::Div box = strip(id_, axis_);
        // Without a drag callback the strip gets no drag handler at all. The handler holds its own
        // copy of the callback handle, so it doesn't refer back to this object.
        if (on_drag_start_) {
          box.interactivity().on_drag(ResizableDrag{},
                                      [start = on_drag_start_](const ResizableDrag& value,
                                                               geometry::Point<Pixels> cursor_offset,
                                                               zuda::window::Window& window, zuda::app::App& app) {
                                        return (*start)(value, cursor_offset, window, app);
                                      });
        }
        zuda::element::AnyElement element = zuda::element::into_any_element(std::move(box));
        const zuda::layout::LayoutId layout_id = element.request_layout(window, app);
        // Copy the pressed handle into the request before the state is moved out on the next line.
        // The element moves along with it, so the later passes meet the element whose layout was
        // requested just above.
        zuda::element::LayoutRequest<RequestLayoutState> request{layout_id, {std::move(element), state.pressed}};
        return std::pair(std::move(request), std::move(state));
      });
}

zuda::element::NoState ResizableHandle::prepaint(const zuda::element::UniqueElementId*,
                                                 const geometry::Bounds<Pixels>&, RequestLayoutState& frame,
                                                 zuda::window::Window& window, zuda::app::App& app) {
  (void)frame.strip.prepaint(window, app);
  return {};
}

void ResizableHandle::paint(const zuda::element::UniqueElementId*, const geometry::Bounds<Pixels>& bounds,
                            RequestLayoutState& frame, zuda::element::NoState&, zuda::window::Window& window,
                            zuda::app::App& app) {
  // The listeners below capture the flag and the bounds by value because they run after this call
  // has returned.
  frame.strip.paint(window, app);

  using zuda::dispatch::DispatchPhase;
  window.on_mouse_event<zuda::mouse::MouseDownEvent>(
      [pressed = frame.pressed, bounds](const zuda::mouse::MouseDownEvent& event, DispatchPhase phase,
                                        zuda::window::Window& window, zuda::app::App&) {
        // Only the bubble phase is handled, so one press isn't handled again in another phase.
        if (phase != DispatchPhase::Bubble || !contains_with_edges(bounds, event.position)) return;
        *pressed->borrow_mut() = true;
        window.refresh();
      });
  window.on_mouse_event<zuda::mouse::MouseUpEvent>([pressed = frame.pressed](const zuda::mouse::MouseUpEvent&,
                                                                            DispatchPhase phase,
                                                                            zuda::window::Window& window,
                                                                            zuda::app::App&) {
    // The position isn't tested here: a press that began on the strip ends wherever the button
    // comes up. The flag test skips the redraw for releases that belong to other presses. The read
    // borrow ends with this condition, before the write borrow on the next line.
    if (phase != DispatchPhase::Bubble || !*pressed->borrow()) return;
    *pressed->borrow_mut() = false;
    window.refresh();
  });
}

}  // namespace headless::resizable
