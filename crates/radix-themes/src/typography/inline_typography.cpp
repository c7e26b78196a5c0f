/*
 * Adds theme colours and fonts to the text styles of inline code and links. Both kinds find their
 * colour record through one helper, which turns the stored colour byte into an optional accent and
 * lets the theme resolve it together with the variant. The refinement functions then set fields on
 * the style they are given and return it.
 */
#include "radix_themes/typography/inline_typography.h"

#include <cstdint>
#include <optional>

#include "radix_themes/xtheme/theme.h"
#include "radix_themes/xtheme/xrender_color.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"

namespace radix_themes::typography {

using zuda::style::TextStyleRefinement;

namespace {

// The spans keep their colour as a byte; 26 and above choose none.
const xtheme::Color& color_of(std::optional<std::uint8_t> color, std::uint8_t variant, const xtheme::Theme& theme) {
  std::optional<xtheme::AccentColor> choice;
  // The range is checked before the cast, so an unknown byte never becomes an enum value. It is
  // treated like an absent colour, and the choice is then made from the variant alone.
  if (color && *color < xtheme::accent_color_count) choice = static_cast<xtheme::AccentColor>(*color);
  return xtheme::render_color(choice, static_cast<xtheme::ColorVariant>(variant), theme.theme_polychromy());
}

}  // namespace

TextStyleRefinement refine_code_typography(TextStyleRefinement style,
                                           const headless::typography::CodeStateTextStyle& code,
                                           const xtheme::Theme& theme) {
  const xtheme::Color& color = color_of(code.color, code.color_variant, theme);
  style.font_family = xstd::SharedString::from_static("Lilex");
  // Variant 0 is a strong fill with the contrast colour as text, 1 a light fill with coloured
  // text, and 2 coloured text without a fill. Another value changes the font family only.
  switch (code.code_variant) {
    case 0:
      style.background_color = color.alpha_scale.step(9);
      style.color = color.contrast;
      break;
    case 1:
      style.background_color = color.alpha_scale.step(3);
      style.color = color.alpha_scale.step(11);
      break;
    case 2: style.color = color.alpha_scale.step(11); break;
    default: break;
  }
  return style;
}

TextStyleRefinement refine_link_typography(TextStyleRefinement style, const headless::typography::LinkState& link,
                                           const xtheme::Theme& theme) {
  const xtheme::Color& color = color_of(link.color, link.color_variant, theme);
  const xtheme::Color& gray = theme.theme_polychromy().color_scale(xtheme::ColorVariant::Gray);
  // Starts from an underline already in the style, so its other settings survive; only thickness
  // and colour are replaced.
  zuda::style::UnderlineStyle underline = style.underline.value_or(zuda::style::UnderlineStyle{});
  underline.thickness = geometry::px_1();
  // Mixing in gray mutes the line, so it stands out less than the link's text at step 11.
  underline.color = color.alpha_scale.step(5).blend(gray.alpha_scale.step(6));
  style.underline = underline;
  style.color = color.alpha_scale.step(11);
  return style;
}

TextStyleRefinement link_text_style(headless::typography::LinkState link, zuda::app::App& app) {
  return refine_link_typography(TextStyleRefinement(), link, app.global<xtheme::Theme>());
}

}  // namespace radix_themes::typography
