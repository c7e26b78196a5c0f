/*
 * Builds a select trigger out of a headless button. The button part of the trigger's state gets
 * the theme's button styles, with its geometry worked out under the theme's scaling. Its former
 * children, or else the label text, move into a growing box that is followed by a chevron.
 */
#include "radix_themes/components/select/select_trigger.h"

#include <optional>
#include <utility>

#include "radix_icons/icon_element.h"
#include "radix_themes/components/button/xstyle.h"
#include "radix_themes/xtheme/color_setting.h"
#include "radix_themes/xtheme/focus_ring.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"

namespace radix_themes::components::select {

headless::button::Button SelectTrigger::render(zuda::window::Window&, zuda::app::App& app) {
  const xtheme::Theme& theme = app.global<xtheme::Theme>();
  headless::select::SelectTriggerState state = state_.take();
  headless::button::ButtonState& button = state.button;
  // Emptied so that the button starts without children; left in place, they would stand beside the
  // label box as well as being wanted inside it.
  zuda::element::ChildList children = std::move(*button.children);
  *button.children = zuda::element::ChildList();

  const std::optional<xtheme::AccentColor> color = xtheme::accent_color_setting(button.color);
  const xtheme::ColorVariant role = xtheme::color_variant_setting(button.color_variant);
  // The theme's space scale whatever the trigger's own scaling says.
  const std::optional<bool> own_scaling = std::exchange(button.scaling, std::nullopt);
  zuda::style::StyleRefinement base = button::ButtonSkin().refine_button_geometry({}, button, theme);
  // Restored before the colour and text steps and the button itself read the state, so only the
  // geometry ignores it.
  button.scaling = own_scaling;
  base = button::refine_button_typography(button::refine_button_polychromy(std::move(base), color, button, theme),
                                          color, button, theme);
  zuda::style::StyleRefinement disabled = button::refine_button_disabled_polychromy(
      button::refine_button_disabled_typography({}, role, theme), button, theme);
  zuda::style::StyleRefinement focused = xtheme::refine_focused_polychromy({}, color, role, theme);

  zuda::components::Div label = zuda::components::div().truncate();
  // Growing takes up the free width, which pushes the chevron to the far end; text too long for
  // the box is truncated.
  label.style().flex_grow = 1.0f;
  // Children win over the label. With neither, the box stays empty but still holds the chevron in
  // place.
  if (!children.empty()) {
    label.extend(std::move(children));
  } else if (state.label) {
    label.child_(std::move(*state.label));
  }
  // `button` refers into `state` and was read by the styles above, so it is moved last.
  return headless::button::button_from_state(std::move(button))
      .set_style(std::move(base))
      .set_focused_style(std::move(focused))
      .set_disabled_style(std::move(disabled))
      .child(std::move(label))
      .child(radix_icons::Icon::ChevronDown);
}

}  // namespace radix_themes::components::select
