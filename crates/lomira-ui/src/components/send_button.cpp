/*
 * Builds the round, filled send button with an up arrow, by setting the headless state behind a
 * normal kit button.
 */
#include "lomira_ui/components/send_button.h"

#include <utility>

#include "tabler_icons/icon.h"
#include "tabler_icons/icon_element.h"
#include "xsystem/xtheme/radius.h"

namespace lomira_ui::components {

Button xsend_button() {
  Button button = button_stateful("Send").child(tabler_icons::Icon::ArrowNarrowUp);
  headless::button::ButtonState& state = button.state_mut();
  state.button_variant = headless::button::ButtonVariant::Filled;
  state.color_variant = 0;
  state.size = 2;
  state.radius = xsystem::xtheme::Radius::full();
  // The state reference points into button, so every write through it has to come before this
  // move.
  return std::move(button).ring_in_label_colour();
}

}  // namespace lomira_ui::components
