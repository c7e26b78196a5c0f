#pragma once

// Theme: the quillet-style theme record, an application global. It holds a
// light and a dark palette (the mode picks one), a radius setting, the size
// scales and a density. Built once at start-up and then only read.
//
// Density 0 is compact: spacing shrinks to 0.875 of the full scale. Any
// other density, 1 by default, is normal.

#include <array>
#include <cstdint>
#include <string_view>

#include "geometry/pixels.h"
#include "quillet_ui/xtheme/theme_polychromy.h"
#include "radix_themes/xtheme/radius.h"
#include "xsystem/xtheme/theme_mode.h"

namespace quillet_ui::xtheme {

class Theme {
 public:
  static constexpr std::string_view type_name = "quillet_ui::xtheme::theme::Theme";

  // Both built-in palettes, light mode, medium radii, normal density.
  Theme();

  [[nodiscard]] Theme set_density(std::uint8_t density) &&;

  // The palette of the mode.
  const ThemePolychromy& theme_polychromy() const {
    return mode_ == xsystem::xtheme::ThemeMode::Dark ? dark_polychromy_ : light_polychromy_;
  }
  const ThemePolychromy& light_polychromy() const { return light_polychromy_; }
  const ThemePolychromy& dark_polychromy() const { return dark_polychromy_; }
  radix_themes::xtheme::Radius radius() const { return radius_; }
  // 3, 4, 6, 8, 12, 16 px.
  const std::array<geometry::Pixels, 6>& radius_scale() const { return radius_scale_; }
  // 12, 14, 16, 18, 20, 24, 28, 35, 60 px.
  const std::array<geometry::Pixels, 9>& font_size_scale() const { return font_size_scale_; }
  // 16, 20, 24, 26, 28, 30, 36, 40, 60 px.
  const std::array<geometry::Pixels, 9>& line_height_scale() const { return line_height_scale_; }
  // 4, 8, 12, 16, 24, 32, 40, 48, 64 px, or 0.875 times those at density 0.
  const std::array<geometry::Pixels, 9>& space_scale() const {
    return density_ != 0 ? space_scale_ : compact_space_scale_;
  }
  std::uint8_t density() const { return density_; }
  xsystem::xtheme::ThemeMode mode() const { return mode_; }

 private:
  ThemePolychromy dark_polychromy_;
  ThemePolychromy light_polychromy_;
  radix_themes::xtheme::Radius radius_;
  std::array<geometry::Pixels, 6> radius_scale_;
  std::array<geometry::Pixels, 9> font_size_scale_;
  std::array<geometry::Pixels, 9> line_height_scale_;
  std::array<geometry::Pixels, 9> space_scale_;
  std::array<geometry::Pixels, 9> compact_space_scale_;
  std::uint8_t density_ = 1;
  xsystem::xtheme::ThemeMode mode_ = xsystem::xtheme::ThemeMode::Light;
};

}  // namespace quillet_ui::xtheme
