#pragma once

// Theme: the record every radix skin reads, an application global. It holds
// the colour part (ThemePolychromy) for the current mode, a radius setting,
// the size scales and the font weights. Only set_theme_mode_ changes it once
// it is built (the other settings are made with it); skins read it on every
// render, so a change of mode shows on the next frame.
//
// Spacing comes in two sizes, the full scale and a compact one 0.825 times
// it; the `scaling` flag (on: full) picks one unless the caller asks for a
// size.

#include <array>
#include <optional>
#include <string_view>

#include "geometry/pixels.h"
#include "radix_themes/xtheme/radius.h"
#include "radix_themes/xtheme/theme_polychromy.h"
#include "xsystem/xtheme/theme_mode.h"
#include "zuda/font/font.h"

namespace radix_themes::xtheme {

struct FontWeights {
  zuda::font::FontWeight light{300.0f};
  zuda::font::FontWeight regular{400.0f};
  zuda::font::FontWeight medium{500.0f};
  zuda::font::FontWeight semibold{600.0f};
  zuda::font::FontWeight bold{700.0f};

  friend bool operator==(const FontWeights&, const FontWeights&) = default;
};

class Theme {
 public:
  static constexpr std::string_view type_name = "radix_themes::xtheme::theme::Theme";

  // Light mode with an indigo accent, a cyan second colour and slate as the
  // gray; medium radii; the full spacing scale.
  Theme();

  [[nodiscard]] Theme set_radius(Radius radius) &&;
  // False: the compact spacing scale wherever a component does not name one.
  [[nodiscard]] Theme set_scaling(bool scaling) &&;
  // Rebuilds the colour part for `mode`, keeping the three colour choices.
  void set_theme_mode_(xsystem::xtheme::ThemeMode mode);

  xsystem::xtheme::ThemeMode theme_mode() const { return theme_polychromy_.mode(); }
  const ThemePolychromy& theme_polychromy() const { return theme_polychromy_; }
  Radius radius() const { return radius_; }
  // 3, 4, 6, 8, 12, 16 px.
  const std::array<geometry::Pixels, 6>& radius_scale() const { return radius_scale_; }
  // 16, 20, 24, 26, 28, 30, 36, 40, 60 px.
  const std::array<geometry::Pixels, 9>& line_height_scale() const { return line_height_scale_; }
  // 12, 14, 16, 18, 20, 24, 28, 35, 60 px.
  const std::array<geometry::Pixels, 9>& font_size_scale() const { return font_size_scale_; }
  // The full scale (4, 8, 12, 16, 24, 32, 40, 48, 64 px) when `scaling` is
  // true, the compact one when false; absent, the theme's own flag decides.
  const std::array<geometry::Pixels, 9>& space_scale(std::optional<bool> scaling = std::nullopt) const {
    return scaling.value_or(scaling_) ? space_scale_ : compact_space_scale_;
  }
  const FontWeights& font_weights() const { return font_weights_; }
  bool scaling() const { return scaling_; }

 private:
  Radius radius_;
  ThemePolychromy theme_polychromy_;
  std::array<geometry::Pixels, 6> radius_scale_;
  std::array<geometry::Pixels, 9> line_height_scale_;
  std::array<geometry::Pixels, 9> font_size_scale_;
  std::array<geometry::Pixels, 9> space_scale_;
  std::array<geometry::Pixels, 9> compact_space_scale_;
  FontWeights font_weights_;
  bool scaling_ = true;
};

}  // namespace radix_themes::xtheme
