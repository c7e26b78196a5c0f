/*
 * Draws a kit button by handing its collected state to the skin the kit theme names.
 * button_stateful starts a state with an id and keyboard focus, and the caller refines the
 * resulting Button. At render the state is taken out, may gain a focus ring in the label's colour,
 * and is then moved into the quillet or the radix button.
 */
#include "lomira_ui/components/button.h"

#include <optional>
#include <utility>

#include "color/hsla.h"
#include "geometry/pixels.h"
#include "lomira_ui/components/kit_look.h"
#include "quillet_ui/components/button/button.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/components/button/button.h"
#include "radix_themes/components/button/xstyle.h"
#include "radix_themes/xtheme/color_setting.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/style/style.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/element/into_element.h"

namespace lomira_ui::components {

namespace {

// The colour the skin that draws gives the button's label.
std::optional<color::Hsla> label_colour(const headless::button::ButtonState& state, const zuda::app::App& app) {
  // Runs the typography step of the skin in use on an empty refinement, so the colour found is
  // what that skin itself sets for this state. Without a text style there is no colour, and render
  // then leaves the focus style as it was.
  zuda::style::StyleRefinement text;
  if (draws_with_quillet(app)) {
    text = quillet_ui::components::button::ButtonSkin{}.refine_button_typography(
        {}, state, app.global<quillet_ui::xtheme::Theme>());
  } else {
    text = radix_themes::components::button::refine_button_typography(
        {}, radix_themes::xtheme::accent_color_setting(state.color), state, app.global<radix_themes::xtheme::Theme>());
  }
  if (!text.text) return std::nullopt;
  return text.text->color;
}

}  // namespace

zuda::element::AnyElement Button::render(zuda::window::Window&, zuda::app::App& app) {
  headless::button::ButtonState state = take_state();
  // This has to come before the state is moved into a skin below, since label_colour reads it. A
  // disabled or unfocusable button keeps its focus style untouched.
  if (ring_in_label_colour_ && !state.disabled && state.interactivity.is_focusable()) {
    if (const std::optional<color::Hsla> colour = label_colour(state, app)) {
      zuda::style::StyleRefinement ring;
      ring.outline_width = geometry::px(2.0f);
      ring.outline_color = *colour;
      state.interactivity.focus_visible_style = zuda::components::StyleBox(std::move(ring));
    }
  }
  if (draws_with_quillet(app)) {
    return zuda::element::into_any_element(quillet_ui::components::button::button_from_state(std::move(state)));
  }
  return zuda::element::into_any_element(radix_themes::components::button::button_from_state(std::move(state)));
}

Button button_stateful(zuda::element::ElementId id) {
  headless::button::ButtonState state;
  state.interactivity.element_id = std::move(id);
  // Every kit button is reached with Tab, where it is drawn.
  state.interactivity.focusable = true;
  // Being focusable and being a Tab stop are separate flags.
  state.interactivity.tab_stop = true;
  return Button(std::move(state));
}

}  // namespace lomira_ui::components
