/*
 * Writes steps of the theme's scales into style refinements for panels and their text. The helpers
 * that take a style set a few fields and return it, so calls can be nested. Space and text steps
 * count from 1 and are turned into indexes here, while the shadow level is passed on as given.
 */
#include "panel_look.h"

#include <utility>

#include "geometry/definite_length.h"
#include "geometry/length.h"
#include "zuda/style/background.h"

namespace radix_themes::components::panel {

std::array<geometry::AbsoluteLength, 9> space_lengths(const xtheme::Theme& theme) {
  std::array<geometry::AbsoluteLength, 9> lengths;
  const auto& scale = theme.space_scale();
  for (std::size_t i = 0; i < lengths.size(); ++i) lengths[i] = scale[i];
  return lengths;
}

zuda::style::StyleRefinement margin_bottom(zuda::style::StyleRefinement style, const xtheme::Theme& theme,
                                           std::size_t step) {
  // `step` must be 1 to 9. It is unsigned, so 0 would wrap to a huge index; 4 reads index 3.
  style.margin.bottom = geometry::Length(theme.space_scale()[step - 1]);
  return style;
}

zuda::style::StyleRefinement panel_text(zuda::style::StyleRefinement style, const xtheme::Theme& theme,
                                        std::size_t step) {
  // An existing text part is kept, so fields not set below, such as the font weight, survive.
  if (!style.text) style.text.emplace();
  style.text->font_size = geometry::AbsoluteLength(theme.font_size_scale()[step - 1]);
  style.text->line_height = geometry::DefiniteLength(geometry::AbsoluteLength(theme.line_height_scale()[step - 1]));
  style.text->color = theme.theme_polychromy().muted_color().scale.step(12);
  return style;
}

zuda::style::StyleRefinement panel_colours(zuda::style::StyleRefinement style, const xtheme::Theme& theme,
                                           std::size_t level) {
  style.background = zuda::style::Background(theme.theme_polychromy().color_panel_solid());
  style.box_shadow = theme.theme_polychromy().shadow().level(level);
  return style;
}

}  // namespace radix_themes::components::panel
