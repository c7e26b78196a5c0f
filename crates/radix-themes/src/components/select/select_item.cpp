/*
 * Renders a select item by taking its state, deriving base, disabled and focused styles from the
 * shared menu styling, and passing everything to the headless item. If the item has a children
 * builder, it is wrapped in one that puts a check slot in front of the children. The wrapper
 * carries its own copies of what it needs, since it runs after the state has moved on.
 */
#include "radix_themes/components/select/select_item.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "geometry/absolute_length.h"
#include "radix_icons/icon_element.h"
#include "radix_themes/components/menu/xstyle.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/element/any_element.h"

namespace radix_themes::components::select {

namespace {

using headless::select::SelectItemChildren;
using headless::select::SelectSize;

// The item's children behind the check slot; the spacing is the one in
// force when the item rendered.
SelectItemChildren with_check_slot(SelectItemChildren children, const std::array<geometry::Pixels, 9>& scale,
                                   SelectSize size, bool selected) {
  // Copied by value because the closure outlives this call and the reference to the theme's scale.
  std::array<geometry::AbsoluteLength, 9> spacing;
  std::ranges::transform(scale, spacing.begin(), [](geometry::Pixels step) { return geometry::AbsoluteLength(step); });
  // The new builder owns the old one and calls it on each run, so children and slot are made
  // afresh every time.
  return std::make_shared<const SelectItemChildren::element_type>(
      [children = std::move(children), spacing, size, selected](zuda::window::Window& window, zuda::app::App& app) {
        std::vector<zuda::element::AnyElement> elements = (*children)(window, app);
        zuda::components::Div slot = headless::select::render_selected_icon(
            zuda::element::into_any_element(radix_icons::Icon::Check), size, selected, spacing);
        // The slot goes in first whether or not the item is selected; `selected` only reaches the
        // icon's renderer.
        elements.insert(elements.begin(), zuda::element::into_any_element(std::move(slot)));
        return elements;
      });
}

}  // namespace

headless::select::SelectItem SelectItem::render(zuda::window::Window&, zuda::app::App& app) {
  // Read before the take below hands the state away.
  const bool selected = state().is_selected();
  const xtheme::Theme& theme = app.global<xtheme::Theme>();
  headless::select::SelectItemState state = state_.take();
  const menu::SelectItemSkin skin;
  const xtheme::ThemePolychromy& polychromy = theme.theme_polychromy();
  menu::StyleRefinement base =
      skin.refine_select_item_typography(skin.refine_select_item_geometry({}, state, theme), state, theme);
  menu::StyleRefinement disabled = menu::refine_menu_item_disabled_typography({}, polychromy);
  // One call sets the text colour and the other the background, so their nesting order makes no
  // difference.
  menu::StyleRefinement focused = menu::refine_menu_item_focused_polychromy(
      menu::refine_menu_item_focused_typography({}, state.color, state.color_variant, state.variant, polychromy),
      state.color, state.color_variant, state.variant, polychromy);
  // Without a children builder there is nothing to wrap, and no check slot is added.
  if (state.on_children) {
    state.on_children = with_check_slot(std::move(state.on_children), theme.space_scale(), state.size, selected);
  }
  return headless::select::select_item_from_state(std::move(state))
      .set_style(std::move(base))
      .set_disabled_style(std::move(disabled))
      .set_focused_style(std::move(focused));
}

}  // namespace radix_themes::components::select
