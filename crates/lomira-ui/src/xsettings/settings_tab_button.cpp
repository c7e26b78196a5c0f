/*
 * Draws a settings tab as a bare button whose label starts at the left and is truncated when too
 * long, and offers a variant that has an id and takes part in Tab order.
 */
#include "lomira_ui/xsettings/settings_tab_button.h"

#include <functional>
#include <memory>
#include <utility>

#include "radix_themes/components/button/button.h"
#include "zuda/element/into_element.h"
#include "zuda/style/style.h"

namespace lomira_ui::xsettings {

zuda::element::AnyElement SettingsTabButton::render(zuda::window::Window&, zuda::app::App&) {
  // Takes the state out of the button; the variant and style callback set below replace those
  // given earlier.
  headless::button::ButtonState state = take_state();
  state.button_variant = headless::button::ButtonVariant::Bare;
  state.on_style = std::make_shared<const std::function<void(zuda::style::StyleRefinement&)>>(
      [](zuda::style::StyleRefinement& style) {
        style.justify_content = zuda::style::AlignContent::Start;
        style.truncate_();
      });
  return zuda::element::into_any_element(radix_themes::components::button::button_from_state(std::move(state)));
}

SettingsTabButton settings_tab_button_stateful(xstd::SharedString id) {
  SettingsTabButton button = settings_tab_button();
  button.interactivity().element_id = zuda::element::ElementId(std::move(id));
  button.interactivity().focusable = true;
  button.interactivity().tab_stop = true;
  return button;
}

}  // namespace lomira_ui::xsettings
