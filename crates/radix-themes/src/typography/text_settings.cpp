/*
 * Applies optional text settings to a style: wrapping, weight, colour and size. Each function
 * handles one setting and returns the style unchanged when that setting is absent, so they can be
 * chained in any order and inherited values stay in force.
 */
#include "radix_themes/typography/text_settings.h"

#include <algorithm>
#include <cstddef>

#include "radix_themes/xtheme/theme.h"

namespace radix_themes::typography {

using zuda::style::StyleRefinement;

namespace {

zuda::style::TextStyleRefinement& text_of(StyleRefinement& style) {
  // Called only once a setting is known to be present, so a style without settings gets no empty
  // text part.
  if (!style.text) style.text.emplace();
  return *style.text;
}

}  // namespace

StyleRefinement render_text_wrap(StyleRefinement style, const TextSettings& settings) {
  // Three cases: unset leaves the wrapping alone, true allows it and false forbids it.
  if (settings.wrap) {
    text_of(style).white_space = *settings.wrap ? zuda::style::WhiteSpace::Normal : zuda::style::WhiteSpace::Nowrap;
  }
  return style;
}

StyleRefinement render_font_weight(StyleRefinement style, const TextSettings& settings, const xtheme::Theme& theme) {
  if (!settings.weight) return style;
  const xtheme::FontWeights& weights = theme.font_weights();
  switch (*settings.weight) {
    case TextWeight::Light: text_of(style).font_weight = weights.light; break;
    case TextWeight::Regular: text_of(style).font_weight = weights.regular; break;
    case TextWeight::Medium: text_of(style).font_weight = weights.medium; break;
    case TextWeight::Bold: text_of(style).font_weight = weights.bold; break;
  }
  return style;
}

StyleRefinement render_text_color(StyleRefinement style, const TextSettings& settings, const xtheme::Theme& theme) {
  // Step 11 comes from the alpha scale, so the text colour may be translucent.
  if (settings.color) text_of(style).color = theme.theme_polychromy().record(*settings.color).alpha_scale.step(11);
  return style;
}

StyleRefinement render_text_size(StyleRefinement style, const TextSettings& settings, const xtheme::Theme& theme) {
  if (!settings.size) return style;
  // The size is a zero-based index, cut to the last entry: with nine entries, 12 becomes 8. The
  // scale must not be empty, as `size() - 1` would wrap around.
  const std::size_t step = std::min<std::size_t>(*settings.size, theme.font_size_scale().size() - 1);
  zuda::style::TextStyleRefinement& text = text_of(style);
  text.font_size = geometry::AbsoluteLength(theme.font_size_scale()[step]);
  // Uses the index clamped against the font sizes, so the line height scale must be at least as
  // long.
  text.line_height = geometry::DefiniteLength(geometry::AbsoluteLength(theme.line_height_scale()[step]));
  return style;
}

}  // namespace radix_themes::typography
