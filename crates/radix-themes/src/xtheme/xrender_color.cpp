/*
 * Picks the colour record a component paints with: for the accent and second roles a chosen accent
 * colour wins over the theme's own, while for the remaining variants the choice is ignored.
 */
#include "radix_themes/xtheme/xrender_color.h"

namespace radix_themes::xtheme {

const Color& render_color(std::optional<AccentColor> color, ColorVariant variant, const ThemePolychromy& polychromy) {
  switch (variant) {
    case ColorVariant::Accent: return polychromy.record(color.value_or(polychromy.accent()));
    case ColorVariant::Second: return polychromy.record(color.value_or(polychromy.second()));
    default: return polychromy.color_scale(variant);
  }
}

}  // namespace radix_themes::xtheme
