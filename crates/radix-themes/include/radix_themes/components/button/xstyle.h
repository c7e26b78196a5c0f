#pragma once

// The radix look of a button, by slot. The colour record is render_color's
// for the button's colour and colour role; gray is the theme's gray; white
// is the polychromy's white overlay. Shadows are inset, written (x, y,
// blur, spread), and a list replaces the refinement's whole list.
//
// Base colours (refine_button_polychromy), by variant:
//   3 raised    a9; five shadows: (0,0,0,1) gray a4, (0,-2,1,0) gray a3,
//               (0,0,0,1) a9, (0,4,2,-2) white 9, (0,2,1,-1) white 9;
//               disabled: no background, the four gray and white shadows
//   4 filled    a9
//   5 framed    surface, (0,0,0,1) a7; disabled: no background, gray a6 ring
//   6 tinted    a3
//   7 outlined  (0,0,0,1) a8; disabled: gray a7 ring
//   others      unchanged
// Any other variant counts as the last row: the index is the variant minus
// 3 as a byte, capped at 6, so the link variants (0 to 2) wrap onto it too.
//
// Base text (refine_button_typography): the font size by size (12, 14, 16,
// 20 px), no wrapping; the record's contrast colour for raised and filled,
// a11 for the others; the underline link variant (0) underlined, 1 px.
//
// Hovered, pressed, selected and disabled looks: see the .cpp's tables.

#include <cstdint>
#include <optional>

#include "headless/button/button_state.h"
#include "headless/button/button_style.h"
#include "radix_themes/xtheme/color.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/style/style.h"

namespace radix_themes::components::button {

using headless::button::ButtonState;
using zuda::style::StyleRefinement;

// The radix skin of a button: its geometry and its hovered, pressed and
// selected looks.
struct ButtonSkin {
  // Corners: the button's radius, else the theme's, against radius step 2;
  // spacing: the button's scaling, else the theme's.
  StyleRefinement refine_button_geometry(StyleRefinement style, const ButtonState& state,
                                         const xtheme::Theme& theme) const;
  StyleRefinement refine_button_hovered_polychromy(StyleRefinement style, const ButtonState& state,
                                                   const xtheme::Theme& theme) const;
  StyleRefinement refine_button_hovered_typography(StyleRefinement style, const ButtonState& state,
                                                   const xtheme::Theme& theme) const;
  StyleRefinement refine_button_active_polychromy(StyleRefinement style, const ButtonState& state,
                                                  const xtheme::Theme& theme) const;
  StyleRefinement refine_button_selected_polychromy(StyleRefinement style, const ButtonState& state,
                                                    const xtheme::Theme& theme) const;
  StyleRefinement refine_button_selected_typography(StyleRefinement style, const ButtonState& state,
                                                    const xtheme::Theme& theme) const;
};

static_assert(headless::button::ButtonGeometry<ButtonSkin, xtheme::Theme>);
static_assert(headless::button::ButtonHoveredPolychromy<ButtonSkin, xtheme::Theme>);
static_assert(headless::button::ButtonHoveredTypography<ButtonSkin, xtheme::Theme>);
static_assert(headless::button::ButtonActivePolychromy<ButtonSkin, xtheme::Theme>);
static_assert(headless::button::ButtonSelectedPolychromy<ButtonSkin, xtheme::Theme>);
static_assert(headless::button::ButtonSelectedTypography<ButtonSkin, xtheme::Theme>);

// Base colours and base text (the table above); `color` is the button's own.
StyleRefinement refine_button_polychromy(StyleRefinement style, std::optional<xtheme::AccentColor> color,
                                         const ButtonState& state, const xtheme::Theme& theme);
StyleRefinement refine_button_typography(StyleRefinement style, std::optional<xtheme::AccentColor> color,
                                         const ButtonState& state, const xtheme::Theme& theme);

// Disabled: gray a3 behind the styled variants 3 to 7, transparent white
// behind the bare and link ones; the not-allowed cursor and gray a8 text
// (ruby a8 for the Ruby role).
StyleRefinement refine_button_disabled_polychromy(StyleRefinement style, const ButtonState& state,
                                                  const xtheme::Theme& theme);
StyleRefinement refine_button_disabled_typography(StyleRefinement style, xtheme::ColorVariant role,
                                                  const xtheme::Theme& theme);

// The hover decoration of a link: 0 a 1 px underline, 1 the same and the
// pointing hand, any other nothing.
StyleRefinement refine_hovered_link_decoration(StyleRefinement style, std::uint8_t decoration);

// The style of a form's labels: bottom padding space step 2, 16 px text on
// a 24 px line, the theme's medium weight, gray step 12.
StyleRefinement form_label_style(const xtheme::Theme& theme);

// The seven slots of a button over `state`, in the order Button installs them.
struct ButtonStyles {
  StyleRefinement base;
  StyleRefinement disabled;
  StyleRefinement disabled_focused;
  StyleRefinement hovered;
  StyleRefinement active;
  StyleRefinement focused;
  StyleRefinement selected;
};
ButtonStyles button_styles(const ButtonState& state, const xtheme::Theme& theme);

}  // namespace radix_themes::components::button
