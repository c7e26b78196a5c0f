#pragma once

// The text styles of a dialog's body, from the radix Theme global:
//
//   dialog_title_style  bottom margin s3; 20 px on 28 px (steps 5), bold, gray 12
//   dialog_p_style      bottom margin s4; 14 px on 20 px (steps 2), gray 12
//
// Computed anew at each call, so they follow the theme's mode.

#include "zuda/Forward.h"
#include "zuda/style/style.h"

namespace radix_themes::components::dialog {

zuda::style::StyleRefinement dialog_title_style(zuda::app::App& app);
zuda::style::StyleRefinement dialog_p_style(zuda::app::App& app);

}  // namespace radix_themes::components::dialog
