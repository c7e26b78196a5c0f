#pragma once

// The radix tooltip chrome: the behaviour-only chrome (a padded row of
// 0.875 rem text with a medium shadow) in gray step 12 with gray step 1
// text, so it stands out from the page in either mode (the dark gray scale
// runs the other way), its corners rounded by the radix Theme global's own
// radius against radius step 2. Its text may wrap: a tooltip longer than
// its window is wide wraps within it.

#include "zuda/Forward.h"
#include "zuda/components/div.h"

namespace radix_themes::components::tooltip {

zuda::components::Div render_tooltip_element(zuda::window::Window& window, zuda::app::App& app);

}  // namespace radix_themes::components::tooltip
