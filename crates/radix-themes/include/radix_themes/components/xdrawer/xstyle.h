#pragma once

// The text styles of a drawer's body, from the radix Theme global:
//
//   drawer_title_style  the title row (bottom margin s3, one row, items
//                       centred, spread to both ends), then the dialog
//                       title's text: 20 px on 28 px, bold, gray 12
//   drawer_p_style      a bottom margin of s4 only: paragraph text keeps the
//                       size and colour it inherits
//
// Computed anew at each call, so they follow the theme's mode.

#include "zuda/Forward.h"
#include "zuda/style/style.h"

namespace radix_themes::components::xdrawer {

zuda::style::StyleRefinement drawer_title_style(zuda::app::App& app);
zuda::style::StyleRefinement drawer_p_style(zuda::app::App& app);

}  // namespace radix_themes::components::xdrawer
