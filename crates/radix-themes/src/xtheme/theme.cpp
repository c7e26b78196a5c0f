/*
 * Sets up the default theme and changes it. The rvalue setters take a theme, alter one field and
 * move it out, so they chain on a temporary, while set_theme_mode_ works in place.
 */
#include "radix_themes/xtheme/theme.h"

#include <utility>

#include "xsystem/xtheme/design_scales.h"

namespace radix_themes::xtheme {

Theme::Theme()
    : radius_(Radius::medium()),
      theme_polychromy_(xsystem::xtheme::ThemeMode::Light, AccentColor::Indigo, AccentColor::Cyan, GrayColor::Slate),
      radius_scale_(xsystem::xtheme::radius_scale(1.0f)),
      line_height_scale_(xsystem::xtheme::line_height_scale(1.0f)),
      font_size_scale_(xsystem::xtheme::font_size_scale(1.0f)),
      space_scale_(xsystem::xtheme::space_scale(1.0f)),
      compact_space_scale_(xsystem::xtheme::space_scale(0.825f)) {}

Theme Theme::set_radius(Radius radius) && {
  radius_ = radius;
  return std::move(*this);
}

Theme Theme::set_scaling(bool scaling) && {
  scaling_ = scaling;
  return std::move(*this);
}

void Theme::set_theme_mode_(xsystem::xtheme::ThemeMode mode) {
  const ThemePolychromy& current = theme_polychromy_;
  // Every colour record depends on the mode, so the whole set is rebuilt. The new value is
  // complete before it is assigned, which is why reading the old one through current works.
  theme_polychromy_ = ThemePolychromy(mode, current.accent(), current.second(), current.gray());
}

}  // namespace radix_themes::xtheme
