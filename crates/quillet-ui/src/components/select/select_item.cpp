/*
 * Renders a select item by taking its state and handing it to the headless item with two styles
 * from the theme's palette: a text colour at rest and a background while focused.
 */
#include "quillet_ui/components/select/select_item.h"

#include <utility>

#include "quillet_ui/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/style/style.h"
#include "zuda/style/text_style.h"

namespace quillet_ui::components::select {

headless::select::SelectItem SelectItem::render(zuda::window::Window&, zuda::app::App& app) {
  const xtheme::ThemePolychromy& palette = app.global<xtheme::Theme>().theme_polychromy();
  headless::select::SelectItemState state = state_.take();
  zuda::style::StyleRefinement base;
  base.text.emplace().color = palette.subtle_button_foreground();
  // Holds just the fill, so the text colour is set in the resting style alone.
  zuda::style::StyleRefinement focused;
  focused.background = palette.subtle_button_hover();
  return headless::select::select_item_from_state(std::move(state))
      .set_style(std::move(base))
      .set_focused_style(std::move(focused));
}

}  // namespace quillet_ui::components::select
