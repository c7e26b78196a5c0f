#pragma once

// The six shadow levels of each mode, from the theme's gray alpha steps and
// the black overlay. Level 1 is an inset bevel for sunken controls; levels 2
// to 6 are outer shadows of growing depth (cards, popovers, dialogs), each
// starting with a 1 px ring. Built fresh on each call, 3 to 5 layers a level.

#include "radix_themes/Forward.h"
#include "xsystem/xtheme/six_scale.h"
#include "zuda/style/box_shadow.h"

namespace radix_themes::xtheme {

xsystem::xtheme::SixScale<zuda::style::BoxShadows> light_shadow(const ThemePolychromy& polychromy);
xsystem::xtheme::SixScale<zuda::style::BoxShadows> dark_shadow(const ThemePolychromy& polychromy);

}  // namespace radix_themes::xtheme
