#pragma once

// The palette as text, defined by the file the build generates from the
// palette package (tools/palette.cmake): every colour "#rrggbbaa", in the
// order of ColorScales.

#include <array>
#include <string_view>

#include "radix_colors/color_scales.h"

namespace radix_colors::detail {

using ScaleTexts = std::array<std::string_view, 12>;

struct ScaleSetTexts {
  std::string_view name;
  ScaleTexts light;
  ScaleTexts dark;
  ScaleTexts light_alpha;
  ScaleTexts dark_alpha;
};

struct PaletteTexts {
  std::array<ScaleSetTexts, palette_color_count> sets;
  ScaleTexts black_alpha;
  ScaleTexts white_alpha;
};

extern const PaletteTexts palette_texts;

}  // namespace radix_colors::detail
