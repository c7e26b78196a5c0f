/*
 * Renders one row of a select and supplies the geometry helpers for its padding and its selection
 * icon. Rendering consumes the item's state: interactivity, handlers and children move into the
 * row, so an item renders once.
 */
#include "headless/select/select_item.h"

#include "zuda/mouse/mouse_event.h"

namespace headless::select {

zuda::components::Div SelectItem::render(zuda::window::Window& window, zuda::app::App& app) {
  // Both flags are read first, because the take below removes the state they are read from.
  const bool focused = state().is_focused();
  const bool selected = state().is_selected();
  SelectItemState state = state_.take();

  zuda::components::Div row(std::move(state.interactivity));
  row.style().refine_style_(state.style);
  if (state.disabled) {
    // Being disabled wins over focus and selection, and such a row gets no click handler.
    row.style().refine_style_option_(state.disabled_style);
  } else {
    if (focused) row.style().refine_style_option_(state.focused_style);
    // Refined after the focused style, so where both set a property the selected one holds.
    if (selected) row.style().refine_style_option_(state.selected_style);
    row.interactivity().on_click([perform = std::move(state.on_perform), click = std::move(state.on_click)](
                                     const zuda::mouse::ClickEvent&, zuda::window::Window& window, zuda::app::App& app) {
      if (perform) (*perform)(window, app);
      if (click) (*click)(window, app);
    });
  }
  if (state.on_children) {
    for (zuda::element::AnyElement& child : (*state.on_children)(window, app)) row.child_(std::move(child));
  }
  return row;
}

zuda::style::StyleRefinement refine_select_item_geometry(zuda::style::StyleRefinement style, SelectSize size,
                                                         const std::array<geometry::AbsoluteLength, 3>& heights,
                                                         std::span<const geometry::AbsoluteLength> spacing,
                                                         geometry::AbsoluteLength radius) {
  style = menu::refine_menu_item_geometry(std::move(style), menu::MenuSize::from(size), {}, heights, radius);
  style.padding.left = geometry::DefiniteLength(geometry::px(0));
  // Size 0 takes spacing[3], size 1 spacing[4] and larger ones spacing[5], so the span needs at
  // least six entries.
  const std::size_t right = size.value == 0 ? 3 : size.value == 1 ? 4 : 5;
  style.padding.right = geometry::DefiniteLength(spacing[right]);
  return style;
}

zuda::components::Div render_selected_icon(zuda::element::AnyElement icon, SelectSize size, bool selected,
                                           std::span<const geometry::AbsoluteLength> spacing) {
  const geometry::AbsoluteLength side = spacing[size.value == 0 ? 3 : 4];
  zuda::components::Div slot = zuda::components::div().stack_h();
  slot.style().size.width = geometry::Length(side);
  slot.style().size.height = geometry::Length(side);
  // An unselected row keeps the empty slot at its full size, so its label lines up with the
  // selected row's.
  if (selected) slot.child_(std::move(icon));
  return slot;
}

}  // namespace headless::select
