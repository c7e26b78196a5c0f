/*
 * Fills the theme with its built-in palettes and scales; both space scales, at factors 1.0 and
 * 0.875, are computed up front.
 */
#include "quillet_ui/xtheme/theme.h"

#include <utility>

#include "xsystem/xtheme/design_scales.h"

namespace quillet_ui::xtheme {

Theme::Theme()
    : dark_polychromy_(ThemePolychromy::default_dark_theme()),
      light_polychromy_(ThemePolychromy::default_light_theme()),
      radius_(radix_themes::xtheme::Radius::medium()),
      radius_scale_(xsystem::xtheme::radius_scale(1.0f)),
      font_size_scale_(xsystem::xtheme::font_size_scale(1.0f)),
      line_height_scale_(xsystem::xtheme::line_height_scale(1.0f)),
      space_scale_(xsystem::xtheme::space_scale(1.0f)),
      compact_space_scale_(xsystem::xtheme::space_scale(0.875f)) {}

// Changes just the number, as space_scale() picks between the two ready scales. Needs an rvalue,
// as in Theme().set_density(0).
Theme Theme::set_density(std::uint8_t density) && {
  density_ = density;
  return std::move(*this);
}

}  // namespace quillet_ui::xtheme
