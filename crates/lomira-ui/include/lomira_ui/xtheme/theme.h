#pragma once

// Theme: the kit theme, the application global through which the kit's
// components choose a skin and the application's views read the few tokens
// the kit defines itself: the backgrounds of content, title bars and
// sidebars, the border colour, a muted and a danger colour record, three
// font weights and the spacing scale.
//
// It holds the themes of both design systems as they were given, and the
// variant that says which skin draws. The colour tokens always come from the
// radix theme's gray in its current mode, whatever the variant; only the
// spacing follows the variant. Once built it changes only with the light or
// dark mode, which is the radix theme's.

#include <array>
#include <cstdint>
#include <string_view>

#include "color/hsla.h"
#include "geometry/pixels.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/color.h"
#include "radix_themes/xtheme/theme.h"
#include "xsystem/xtheme/theme_mode.h"
#include "zuda/font/font.h"

namespace lomira_ui::xtheme {

enum class ThemeVariant : std::uint8_t {
  Radix = 0,    // the radix skin: what the application always builds
  Quillet = 1,  // the quillet skin
};

class Theme {
 public:
  static constexpr std::string_view type_name = "lomira_ui::xtheme::theme::Theme";

  Theme(ThemeVariant variant, radix_themes::xtheme::Theme radix, quillet_ui::xtheme::Theme quillet);

  ThemeVariant theme_variant() const { return theme_variant_; }
  const radix_themes::xtheme::Theme& radix_theme() const { return radix_; }
  const quillet_ui::xtheme::Theme& quillet_theme() const { return quillet_; }

  // The radix theme's mode, whatever the variant.
  xsystem::xtheme::ThemeMode theme_mode() const { return radix_.theme_mode(); }
  // Changes the radix theme's mode (the quillet theme keeps its own).
  void set_theme_mode_(xsystem::xtheme::ThemeMode mode) { radix_.set_theme_mode_(mode); }

  // The radix theme's gray and its ruby, in the current mode.
  const radix_themes::xtheme::Color& muted_color_scale() const {
    return radix_.theme_polychromy().color_scale(radix_themes::xtheme::ColorVariant::Gray);
  }
  const radix_themes::xtheme::Color& danger_color_scale() const {
    return radix_.theme_polychromy().color_scale(radix_themes::xtheme::ColorVariant::Ruby);
  }

  zuda::font::FontWeight font_weight_light() const { return {300.0f}; }
  zuda::font::FontWeight font_weight_medium() const { return {500.0f}; }
  zuda::font::FontWeight font_weight_semibold() const { return {600.0f}; }

  // The quillet theme's spacing under its skin, else the radix theme's by its
  // own scaling flag.
  const std::array<geometry::Pixels, 9>& space_scale() const {
    return theme_variant_ == ThemeVariant::Quillet ? quillet_.space_scale() : radix_.space_scale();
  }

  // Steps 1, 2, 4 and 7 of the muted scale.
  color::Hsla content_bg() const { return muted_color_scale().scale.step(1); }
  color::Hsla title_bar_bg() const { return muted_color_scale().scale.step(2); }
  color::Hsla sidebar_bg() const { return muted_color_scale().scale.step(4); }
  color::Hsla border_color() const { return muted_color_scale().scale.step(7); }

 private:
  quillet_ui::xtheme::Theme quillet_;
  radix_themes::xtheme::Theme radix_;
  ThemeVariant theme_variant_;
};

}  // namespace lomira_ui::xtheme
