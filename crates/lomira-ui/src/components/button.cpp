#include "lomira_ui/components/button.h"

#include <utility>

#include "lomira_ui/components/kit_look.h"
#include "quillet_ui/components/button/button.h"
#include "radix_themes/components/button/button.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/element/into_element.h"

namespace lomira_ui::components {

zuda::element::AnyElement Button::render(zuda::window::Window&, zuda::app::App& app) {
  headless::button::ButtonState state = state_.take();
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
  state.interactivity.tab_stop = true;
  return Button(std::move(state));
}

}  // namespace lomira_ui::components
