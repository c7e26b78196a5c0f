/*
 * Puts content in a scrolling box and a vertical scrollbar in a second box, both absolutely placed
 * under one layout node. request_layout builds the two boxes and returns them, and prepaint and
 * paint then walk those same boxes. The scroll handle goes to the scroll box and to the
 * scrollbar's state, which ties the thumb to the content. That state is kept as element state
 * under the id, since the boxes themselves are built again on each layout request.
 */
#include "zuda/components/scrollable_element.h"

#include <array>
#include <span>
#include <utility>

#include "geometry/definite_length.h"
#include "geometry/length.h"
#include "zuda/components/div.h"
#include "zuda/window/required_element_state.h"
#include "zuda/window/window.h"

namespace zuda::components::detail {

element::LayoutRequest<ScrollableBoxes> ScrollableCore::request_layout(const element::UniqueElementId* id,
                                                                       element::AnyElement content,
                                                                       window::Window& window, app::App& app) const {
  return window::with_required_element_state<ScrollableElementState, ScrollableCore>(
      id, window, [&](std::optional<ScrollableElementState> previous, window::Window& window) {
        // Only the first request creates the state; later ones take over the previous one, so a
        // drag or a running hide delay survives the rebuild.
        ScrollableElementState state =
            previous ? std::move(*previous) : ScrollableElementState{ScrollbarState(handle_)};

        Div scroll_box = div();
        scroll_box.interactivity().element_id = element::ElementId(view_);
        scroll_box.interactivity().scroll_handle = handle_;
        scroll_box.style().overflow.x = scroll_box.style().overflow.y = style::Overflow::Scroll;
        scroll_box.style().position = style::Position::Absolute;
        scroll_box.inset_0_();
        element::AnyElement scrolled[] = {std::move(content)};
        scroll_box.extend(scrolled);

        Div bar_box = div();
        bar_box.style().position = style::Position::Absolute;
        bar_box.inset_r_();
        bar_box.child_(vertical_scrollbar(state.scrollbar_state).set_auto_hide(view_, app));

        ScrollableBoxes boxes{element::AnyElement::make(std::move(scroll_box)),
                              element::AnyElement::make(std::move(bar_box))};
        // The children's layout ids must exist before the parent's request, which takes them as
        // its children.
        const std::array<layout::LayoutId, 2> children{boxes.scroll_box.request_layout(window, app),
                                                       boxes.bar_box.request_layout(window, app)};
        style::Style style;
        // Full size is only the default: style_ is refined on top and can override either side.
        style.size = {geometry::Length(geometry::relative(1.0f)), geometry::Length(geometry::relative(1.0f))};
        style.refine(style_);
        const layout::LayoutId layout_id = window.request_layout(style, std::span<const layout::LayoutId>(children), app);
        return std::pair{element::LayoutRequest<ScrollableBoxes>{layout_id, std::move(boxes)}, std::move(state)};
      });
}

void ScrollableCore::prepaint(ScrollableBoxes& boxes, window::Window& window, app::App& app) {
  (void)boxes.scroll_box.prepaint(window, app);
  (void)boxes.bar_box.prepaint(window, app);
}

// The bar is painted second so that it shows over the content.
void ScrollableCore::paint(ScrollableBoxes& boxes, window::Window& window, app::App& app) {
  boxes.scroll_box.paint(window, app);
  boxes.bar_box.paint(window, app);
}

}  // namespace zuda::components::detail
