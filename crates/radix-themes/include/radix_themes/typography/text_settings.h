#pragma once

// TextSettings: the typography a radix text component carries (Text,
// Heading, Blockquote, the code block), each field optional, and the four
// steps that turn it into a style, one per field. A step whose field is not
// set leaves the style as it is:
//
//   wrap     yes: white space normal; no: no wrapping
//   weight   the theme's light, regular, medium or bold weight
//   color    alpha step 11 of the chosen colour
//   size     a step of the theme's font-size and line-height scales:
//
//            step       0   1   2   3   4   5   6   7   8
//            font px   12  14  16  18  20  24  28  35  60
//            line px   16  20  24  26  28  30  36  40  60
//
// Components apply the steps to an empty refinement in an order of their
// own, then lay their own refinement over the result where they have one.

#include <cstdint>
#include <optional>

#include "radix_themes/xtheme/color.h"
#include "zuda/style/style.h"

namespace radix_themes::xtheme {
class Theme;
}

namespace radix_themes::typography {

enum class TextWeight : std::uint8_t { Light = 0, Regular = 1, Medium = 2, Bold = 3 };

struct TextSettings {
  std::optional<bool> wrap;
  std::optional<TextWeight> weight;
  std::optional<std::uint8_t> size;  // a scale step, 0 to 8; a larger step reads as 8
  std::optional<xtheme::AccentColor> color;

  friend bool operator==(const TextSettings&, const TextSettings&) = default;
};

zuda::style::StyleRefinement render_text_wrap(zuda::style::StyleRefinement style, const TextSettings& settings);
zuda::style::StyleRefinement render_font_weight(zuda::style::StyleRefinement style, const TextSettings& settings,
                                                const xtheme::Theme& theme);
zuda::style::StyleRefinement render_text_color(zuda::style::StyleRefinement style, const TextSettings& settings,
                                               const xtheme::Theme& theme);
zuda::style::StyleRefinement render_text_size(zuda::style::StyleRefinement style, const TextSettings& settings,
                                              const xtheme::Theme& theme);

}  // namespace radix_themes::typography
