#pragma once

// The radix looks of inline code and links, as text-style refinements the
// rich text lays over the text around them.
//
// Colour: the span's own colour when it has one, else its variant's colour
// (render_color, xtheme/xrender_color.h).
//
// Code: the family "Lilex" (replacing any), then by variant
//
//   variant    background    text
//   0 solid    a9            the colour's contrast colour
//   1 soft     a3            a11
//   2          none          a11
//   3          none          unchanged
//
// Link: a 1 px underline (kept wavy or not as it was) coloured by the
// gray's a6 laid over the link colour's a5, and text in the link colour's
// a11.

#include "headless/typography/typography.h"
#include "zuda/style/text_style.h"

namespace zuda::app {
class App;
}
namespace radix_themes::xtheme {
class Theme;
}

namespace radix_themes::typography {

zuda::style::TextStyleRefinement refine_code_typography(zuda::style::TextStyleRefinement style,
                                                        const headless::typography::CodeStateTextStyle& code,
                                                        const xtheme::Theme& theme);
zuda::style::TextStyleRefinement refine_link_typography(zuda::style::TextStyleRefinement style,
                                                        const headless::typography::LinkState& link,
                                                        const xtheme::Theme& theme);

// An empty refinement with the link typography, under the radix Theme global.
zuda::style::TextStyleRefinement link_text_style(headless::typography::LinkState link, zuda::app::App& app);

}  // namespace radix_themes::typography
