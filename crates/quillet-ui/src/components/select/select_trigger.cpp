/*
 * Renders the select trigger by reusing ButtonSkin for the resting look and rebuilding the
 * button's children as a label area followed by a chevron. The incoming children go into the label
 * area; without them it shows the state's label, if there is one, in the muted colour.
 */
#include "quillet_ui/components/select/select_trigger.h"

#include <utility>

#include "lucide_icons/icon_element.h"
#include "quillet_ui/components/button/button.h"
#include "quillet_ui/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/style/text_style.h"

namespace quillet_ui::components::select {

headless::button::Button SelectTrigger::render(zuda::window::Window&, zuda::app::App& app) {
  const xtheme::Theme& theme = app.global<xtheme::Theme>();
  headless::select::SelectTriggerState state = state_.take();
  headless::button::ButtonState& button = state.button;
  // The children are moved out and the list is reset, so the button starts empty and gets just the
  // label area and the chevron added below.
  zuda::element::ChildList children = std::move(*button.children);
  *button.children = zuda::element::ChildList();

  const button::ButtonSkin skin;
  zuda::style::StyleRefinement base = skin.refine_button_polychromy(
      skin.refine_button_typography(skin.refine_button_geometry({}, button, theme), button, theme), button, theme);

  zuda::components::Div label = zuda::components::div();
  label.style().flex_grow = 1.0f;
  if (!children.empty()) {
    label.extend(std::move(children));
  } else {
    label.style().text.emplace().color = theme.theme_polychromy().muted_foreground();
    if (state.label) label.child_(std::move(*state.label));
  }
  return headless::button::button_from_state(std::move(button))
      .set_style(std::move(base))
      .child(std::move(label))
      .child(lucide_icons::Icon::ChevronDown);
}

}  // namespace quillet_ui::components::select
