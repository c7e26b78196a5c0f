/*
 * Turns a button state and the theme into the styles of the quillet button. The refine methods of
 * ButtonSkin each take a style, change some of its fields and hand it back, so they can be
 * chained. Button::render reads the Theme global, takes the state, chains three refinements into
 * the resting style, builds the disabled, hovered and active styles from empty ones, and passes
 * all four to the headless button.
 */
#include "quillet_ui/components/button/button.h"

#include <algorithm>
#include <cstdint>

#include "color/hsla.h"
#include "geometry/length.h"
#include "geometry/pixels.h"
#include "radix_themes/xtheme/radius.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/style/text_style.h"

namespace quillet_ui::components::button {

namespace {

using color::Hsla;
using headless::button::ButtonVariant;
using xtheme::Theme;

// Counts the enumerators with values 0, 1 and 2 as links, so the numeric order of ButtonVariant
// matters here: a new enumerator placed before them would push a link out of the range.
bool is_link(ButtonVariant variant) { return static_cast<std::uint8_t>(variant) <= 2; }
// Outlined shares the subtle text colour and the hovered and active fills, but the resting and
// disabled steps give it no background.
bool is_subtle(ButtonVariant variant) {
  return variant == ButtonVariant::Framed || variant == ButtonVariant::Tinted || variant == ButtonVariant::Outlined;
}

// The subtle button lightened by `amount` toward the mode's contrast, then faded by -0.2.
Hsla lighter(const Theme& theme, float amount) {
  // The sign follows the mode: an amount of 0.1 goes to light() as 0.1 in dark mode and as -0.1 in
  // light mode.
  const bool dark = theme.mode() == xsystem::xtheme::ThemeMode::Dark;
  return theme.theme_polychromy().subtle_button().light(dark ? amount : -amount).fade(-0.2f);
}

zuda::style::TextStyleRefinement& text_of(StyleRefinement& style) {
  // Created just when absent, so text fields set by an earlier refinement stay.
  if (!style.text) style.text.emplace();
  return *style.text;
}

}  // namespace

StyleRefinement ButtonSkin::refine_button_geometry(StyleRefinement style, const ButtonState& state,
                                                   const Theme& theme) const {
  // The state's own radius wins over the theme's. The base is the second radius step, 4 px, so a
  // small radius gives 4 * 0.5 = 2 px.
  const geometry::Pixels radius =
      state.radius.value_or(theme.radius()).resolve(theme.radius_scale()[1], {.small = 0.5f, .large = 2.0f});
  return headless::button::refine_button_geometry(std::move(style), theme.space_scale(), state, radius);
}

StyleRefinement ButtonSkin::refine_button_polychromy(StyleRefinement style, const ButtonState& state,
                                                     const Theme& theme) const {
  const auto& tokens = theme.theme_polychromy();
  if (state.button_variant == ButtonVariant::Filled) style.background = tokens.button();
  if (state.button_variant == ButtonVariant::Framed || state.button_variant == ButtonVariant::Tinted) {
    style.background = tokens.subtle_button();
  }
  return style;
}

StyleRefinement ButtonSkin::refine_button_typography(StyleRefinement style, const ButtonState& state,
                                                     const Theme& theme) const {
  const auto& tokens = theme.theme_polychromy();
  // The capped index below reads 12, 14 and 16 px for sizes 0, 1 and 2; without the cap size 3
  // would read 18 px.
  zuda::style::TextStyleRefinement& text = text_of(style);
  // Size 3 keeps size 2's font.
  text.font_size = geometry::AbsoluteLength(theme.font_size_scale()[std::min<std::uint8_t>(state.size, 2)]);
  const ButtonVariant variant = state.button_variant;
  if (variant == ButtonVariant::Raised || variant == ButtonVariant::Filled) {
    text.color = tokens.button_foreground();
  } else if (is_subtle(variant) || variant == ButtonVariant::Bare) {
    text.color = tokens.subtle_button_foreground();
  } else if (is_link(variant)) {
    text.color = tokens.link_foreground();
    // An underline already in the style keeps its other fields; just the thickness is replaced.
    if (!text.underline) text.underline.emplace();
    text.underline->thickness = geometry::px(1.0f);
  }
  return style;
}

StyleRefinement ButtonSkin::refine_button_hovered_polychromy(StyleRefinement style, const ButtonState& state,
                                                             const Theme& theme) const {
  const auto& tokens = theme.theme_polychromy();
  if (state.button_variant == ButtonVariant::Filled) style.background = tokens.button_hover();
  if (is_subtle(state.button_variant)) style.background = tokens.subtle_button_hover();
  // Bare has no fill at rest; its hover tint is derived from the subtle button, with half the
  // amount used while pressed (0.1 against 0.2).
  if (state.button_variant == ButtonVariant::Bare) style.background = lighter(theme, 0.1f);
  return style;
}

StyleRefinement ButtonSkin::refine_button_active_polychromy(StyleRefinement style, const ButtonState& state,
                                                            const Theme& theme) const {
  const auto& tokens = theme.theme_polychromy();
  if (state.button_variant == ButtonVariant::Filled) style.background = tokens.button_active();
  if (is_subtle(state.button_variant)) style.background = tokens.subtle_button_active();
  if (state.button_variant == ButtonVariant::Bare || is_link(state.button_variant)) {
    style.background = lighter(theme, 0.2f);
  }
  return style;
}

StyleRefinement ButtonSkin::refine_button_disabled_polychromy(StyleRefinement style, const ButtonState& state,
                                                              const Theme& theme) const {
  const auto& tokens = theme.theme_polychromy();
  if (state.button_variant == ButtonVariant::Filled) style.background = tokens.button().fade(-0.85f);
  if (state.button_variant == ButtonVariant::Framed || state.button_variant == ButtonVariant::Tinted) {
    style.background = tokens.subtle_button().fade(0.5f);
  }
  return style;
}

headless::button::Button Button::render(zuda::window::Window&, zuda::app::App& app) {
  const Theme& theme = app.global<Theme>();
  ButtonState state = state_.take();
  const ButtonSkin skin;
  StyleRefinement base = skin.refine_button_polychromy({}, state, theme);
  base = skin.refine_button_geometry(std::move(base), state, theme);
  base = skin.refine_button_typography(std::move(base), state, theme);
  // These three start from empty styles and so hold nothing but a changed background, or nothing
  // at all, as for Raised.
  StyleRefinement disabled = skin.refine_button_disabled_polychromy({}, state, theme);
  StyleRefinement hovered = skin.refine_button_hovered_polychromy({}, state, theme);
  StyleRefinement active = skin.refine_button_active_polychromy({}, state, theme);
  // The state is moved last, because the refinements above read it.
  return headless::button::button_from_state(std::move(state))
      .set_style(std::move(base))
      .set_disabled_style(std::move(disabled))
      .set_hovered_style(std::move(hovered))
      .set_active_style(std::move(active));
}

}  // namespace quillet_ui::components::button
