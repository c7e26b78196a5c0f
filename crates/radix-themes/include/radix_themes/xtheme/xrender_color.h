#pragma once

// The colour record a radix-styled component paints with, from its own
// optional colour and its colour variant:
//
//   Accent, Second         the component's colour when it has one, else the
//                          theme's accent or second colour
//   Gray                   the theme's gray
//   Blue, Ruby, Yellow,    the palette's blue, ruby, yellow or green; the
//   Green                  component's colour does not count
//
// A component colour of AccentColor::Gray is the palette's gray, even when
// the theme's gray is another.

#include <optional>

#include "radix_themes/xtheme/color.h"
#include "radix_themes/xtheme/theme_polychromy.h"

namespace radix_themes::xtheme {

const Color& render_color(std::optional<AccentColor> color, ColorVariant variant, const ThemePolychromy& polychromy);

}  // namespace radix_themes::xtheme
