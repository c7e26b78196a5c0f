#pragma once

// The conversation input's send button: a round solid button in the accent
// role showing an upward arrow, round whatever radius the theme sets; its
// keyboard focus ring is drawn in the arrow's colour. The caller adds the
// click.

#include "lomira_ui/components/button.h"

namespace lomira_ui::components {

Button xsend_button();

}  // namespace lomira_ui::components
