/*
 * Turns the generated palette texts into colour scales and keeps one parsed table for the whole
 * process. color_scales() parses anew on each call, while shared_color_scales() calls it once and
 * hands out a reference to that result.
 */
#include "radix_colors/color_scales.h"

#include "palette_texts.h"
#include "xstd/no_destroy.h"

namespace radix_colors {

ColorScales color_scales() {
  using color::color_scale_from_static;
  const detail::PaletteTexts& texts = detail::palette_texts;
  ColorScales scales;
  // The index is the PaletteColor value that set() looks up, so the texts must follow the enum's
  // order.
  for (std::size_t i = 0; i < palette_color_count; ++i) {
    const detail::ScaleSetTexts& set = texts.sets[i];
    scales.sets[i] = {xstd::SharedString::from_static(set.name), color_scale_from_static(set.light),
                      color_scale_from_static(set.dark), color_scale_from_static(set.light_alpha),
                      color_scale_from_static(set.dark_alpha)};
  }
  scales.black_alpha = color_scale_from_static(texts.black_alpha);
  scales.white_alpha = color_scale_from_static(texts.white_alpha);
  return scales;
}

const ColorScales& shared_color_scales() {
  // Themes may still be built on other threads while the process exits.
  static const xstd::NoDestroy<ColorScales> scales(color_scales());
  return *scales;
}

}  // namespace radix_colors
