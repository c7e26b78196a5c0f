/*
 * Turns a menu item's state into a row element and derives its geometry and typography from the
 * menu size. Rendering consumes the state: a custom renderer replaces the whole row, and otherwise
 * styles, the click handler and children are put together in that order. The refine functions pick
 * their values from three-entry tables.
 */
#include "headless/menu/menu_item.h"

#include "headless/select/select_item.h"
#include "zuda/components/div.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/style/text_style.h"

namespace headless::menu {

MenuSize MenuSize::from(select::SelectSize size) { return MenuSize{size.value}; }

MenuVariant MenuVariant::from(select::SelectVariant variant) {
  // Select variant 1 maps to 0, and every other value maps to 1.
  return MenuVariant{static_cast<std::uint8_t>(variant.value == 1 ? 0 : 1)};
}

zuda::element::AnyElement MenuItem::render(zuda::window::Window& window, zuda::app::App& app) {
  MenuItemState state = take_state();
  // A custom renderer returns before anything below, so it must handle the disabled and focused
  // states, children and clicks itself.
  if (state.on_render) return (*state.on_render)(state, window, app);
  std::vector<zuda::element::AnyElement> children;
  // Children are built while the state is still whole; the lines below move parts out of it.
  if (state.on_children) children = (*state.on_children)(state, window, app);

  const bool focused = state.is_focused();
  zuda::components::Div row(std::move(state.interactivity));
  row.style().refine_style_(state.style);
  if (!state.disabled) {
    // Applied after the base style so that its fields win where both set one. A disabled item gets
    // neither this nor a click handler, even when focused.
    if (focused) row.style().refine_style_(state.focused_style);
    // The callbacks move into the closure because state is a local that ends with this call.
    // Either may be null, and on_perform runs before on_click.
    row.interactivity().on_click([perform = std::move(state.on_perform), click = std::move(state.on_click)](
                                     const zuda::mouse::ClickEvent&, zuda::window::Window& window, zuda::app::App& app) {
      if (perform) (*perform)(window, app);
      if (click) (*click)(window, app);
    });
  }
  for (zuda::element::AnyElement& child : children) row.child_(std::move(child));
  return zuda::element::into_any_element(std::move(row));
}

zuda::style::StyleRefinement refine_menu_item_geometry(zuda::style::StyleRefinement style, MenuSize size,
                                                       const std::array<geometry::AbsoluteLength, 3>& padding_x,
                                                       const std::array<geometry::AbsoluteLength, 3>& heights,
                                                       geometry::AbsoluteLength radius) {
  // Sizes above 2 use the last entry, so 5 reads index 2. The explicit template argument is needed
  // because the two operands differ in type.
  const std::size_t row = std::min<std::size_t>(size.value, 2);
  style.display = zuda::style::Display::Flex;
  style.flex_direction = zuda::style::FlexDirection::Row;
  style.align_items = zuda::style::AlignItems::Center;
  style.justify_content = zuda::style::AlignContent::Start;
  style.corner_radii = geometry::CornersRefinement<geometry::AbsoluteLength>::all(radius);
  style.size.height = geometry::Length(heights[row]);
  style.padding.left = geometry::DefiniteLength(padding_x[row]);
  style.padding.right = geometry::DefiniteLength(padding_x[row]);
  return style;
}

zuda::style::StyleRefinement refine_menu_item_typography(zuda::style::StyleRefinement style, MenuSize size,
                                                         const std::array<geometry::AbsoluteLength, 3>& font_sizes,
                                                         const std::array<geometry::AbsoluteLength, 3>& line_heights) {
  const std::size_t row = std::min<std::size_t>(size.value, 2);
  // Reuses a text refinement that is already there, so fields set earlier, other than font size
  // and line height, survive.
  zuda::style::TextStyleRefinement& text = style.text ? *style.text : style.text.emplace();
  text.font_size = font_sizes[row];
  text.line_height = geometry::DefiniteLength(line_heights[row]);
  return style;
}

}  // namespace headless::menu
