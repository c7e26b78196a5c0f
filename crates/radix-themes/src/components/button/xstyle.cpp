/*
 * Computes the styles of a radix button from its state and the theme. button_styles is the entry
 * point: it chains geometry, colours and typography into the base style, and builds the styles for
 * the interaction states from empty refinements, so those carry just what they change. The
 * functions take a refinement by value, set some fields and return it, which lets them be nested.
 * Colours come from one record, found from the button's colour and colour variant, while disabled
 * looks and neutral shading use the theme's gray. The numeric order of ButtonVariant matters,
 * since several functions test its raw value.
 */
#include "radix_themes/components/button/xstyle.h"

#include <algorithm>
#include <array>
#include <utility>

#include "color/color_stop.h"
#include "color/hsla.h"
#include "geometry/length.h"
#include "geometry/pixels.h"
#include "radix_themes/xtheme/color_setting.h"
#include "radix_themes/xtheme/focus_ring.h"
#include "radix_themes/xtheme/radius.h"
#include "radix_themes/xtheme/xrender_color.h"
#include "zuda/style/background.h"
#include "zuda/style/box_shadow.h"
#include "zuda/style/cursor_style.h"
#include "zuda/style/text_decoration.h"
#include "zuda/style/text_style.h"

namespace radix_themes::components::button {

namespace {

using color::Hsla;
using headless::button::ButtonVariant;
using xtheme::Color;
using xtheme::Theme;
using zuda::style::BoxShadow;
using zuda::style::BoxShadows;

// An inset shadow (x, y, blur, spread) in `colour`.
BoxShadow inset(float x, float y, float blur, float spread, Hsla colour) {
  // With no offset or blur and a spread of 1, this gives a 1 px ring just inside the edge, the
  // form the outlines below use.
  return BoxShadow{.blur_radius = geometry::px(blur), .color = colour, .inset = true,
                   .offset = {geometry::px(x), geometry::px(y)}, .spread_radius = geometry::px(spread)};
}

// Decodes both stored bytes before the lookup, so out-of-range values are harmless: colour 30
// counts as none and colour variant 9 as Gray. An Accent button with colour 30 therefore paints in
// the theme's accent.
const Color& record_of(const ButtonState& state, const Theme& theme) {
  return xtheme::render_color(xtheme::accent_color_setting(state.color),
                              xtheme::color_variant_setting(state.color_variant), theme.theme_polychromy());
}

// The theme's chosen gray, which may differ from the palette's own gray.
const Color& gray(const Theme& theme) { return theme.theme_polychromy().muted_color(); }
Hsla white(const Theme& theme, std::size_t step) { return theme.theme_polychromy().white_alpha().step(step); }

// Relies on the three link variants holding the values 0 to 2; reordering the enum would break
// this test and base_row.
bool is_link(ButtonVariant variant) { return static_cast<std::uint8_t>(variant) <= 2; }

// Creates the optional text part on first use and otherwise returns the existing one, so fields
// set by an earlier step survive. The reference points into the style and must not outlive it.
zuda::style::TextStyleRefinement& text_of(StyleRefinement& style) {
  if (!style.text) style.text.emplace();
  return *style.text;
}

// A 1 px underline, made plain when the text has none.
void underline(StyleRefinement& style) {
  // Only the thickness is written; other settings of an underline already present stay.
  zuda::style::TextStyleRefinement& text = text_of(style);
  if (!text.underline) text.underline.emplace();
  text.underline->thickness = geometry::px(1.0f);
}

// The row of the base-colour table: the variant minus 3 as a byte, capped at 6.
std::uint8_t base_row(ButtonVariant variant) {
  // The subtraction is done in int and the outer cast wraps it back to a byte, which sends the
  // links past the end of the table: variant 0 gives -3, then 253, then 6. Variant 4 gives row 1,
  // and variant 12 gives 9, capped to 6.
  return std::min<std::uint8_t>(static_cast<std::uint8_t>(static_cast<std::uint8_t>(variant) - 3), 6);
}

}  // namespace

// Adds the resting background and shadows. The colour comes in as an argument and state.color is
// not read, so a caller can paint with another colour than the stored one; the colour variant
// still comes from the state.
StyleRefinement refine_button_polychromy(StyleRefinement style, std::optional<xtheme::AccentColor> color,
                                         const ButtonState& state, const Theme& theme) {
  const Color& record =
      xtheme::render_color(color, xtheme::color_variant_setting(state.color_variant), theme.theme_polychromy());
  const bool disabled = state.disabled;
  switch (base_row(state.button_variant)) {
    case 0: {  // raised
      BoxShadows shadows = {inset(0, 0, 0, 1, gray(theme).alpha_scale.step(4)),
                            inset(0, -2, 1, 0, gray(theme).alpha_scale.step(3))};
      // A disabled raised button gets neither the coloured fill nor the coloured ring, leaving
      // four shadows instead of five. The ring is pushed here to sit between the gray shadows and
      // the white highlights in the list.
      if (!disabled) {
        style.background = record.alpha_scale.step(9);
        shadows.push_back(inset(0, 0, 0, 1, record.alpha_scale.step(9)));
      }
      shadows.push_back(inset(0, 4, 2, -2, white(theme, 9)));
      shadows.push_back(inset(0, 2, 1, -1, white(theme, 9)));
      style.box_shadow = std::move(shadows);
      break;
    }
    case 1:  // filled
      style.background = record.alpha_scale.step(9);
      break;
    case 2:  // framed
      // Disabled, the frame turns gray and no background is set here; enabled, it is the record's
      // surface inside an a7 ring, which hovering strengthens to a8.
      if (disabled) {
        style.box_shadow = BoxShadows{inset(0, 0, 0, 1, gray(theme).alpha_scale.step(6))};
      } else {
        style.background = record.surface;
        style.box_shadow = BoxShadows{inset(0, 0, 0, 1, record.alpha_scale.step(7))};
      }
      break;
    case 3:  // tinted
      style.background = record.alpha_scale.step(3);
      break;
    case 4:  // outlined
      style.box_shadow =
          BoxShadows{inset(0, 0, 0, 1, disabled ? gray(theme).alpha_scale.step(7) : record.alpha_scale.step(8))};
      break;
    // Rows 5 and 6 both end here and leave the style as it came in.
    default:  // bare, the links, and anything else
      break;
  }
  return style;
}

// The headless function of the same name sets the size's font first, then the text colour is
// added: the record's contrast colour on the a9 fill of raised and filled, a11 for the other
// variants.
StyleRefinement refine_button_typography(StyleRefinement style, std::optional<xtheme::AccentColor> color,
                                         const ButtonState& state, const Theme& theme) {
  style = headless::button::refine_button_typography(std::move(style), state.size, theme.font_size_scale());
  const Color& record =
      xtheme::render_color(color, xtheme::color_variant_setting(state.color_variant), theme.theme_polychromy());
  const bool contrast =
      state.button_variant == ButtonVariant::Raised || state.button_variant == ButtonVariant::Filled;
  text_of(style).color = contrast ? record.contrast : record.alpha_scale.step(11);
  if (state.button_variant == ButtonVariant::LinkUnderline) underline(style);
  return style;
}

StyleRefinement ButtonSkin::refine_button_geometry(StyleRefinement style, const ButtonState& state,
                                                   const Theme& theme) const {
  // The button's own radius setting wins over the theme's. Either is resolved against the second
  // step of the radius scale, 4 px, and the result goes to the shared geometry code together with
  // the spacing scale that the scaling setting selects.
  const geometry::Pixels radius = state.radius.value_or(theme.radius()).resolve(theme.radius_scale()[1]);
  return headless::button::refine_button_geometry(std::move(style), theme.space_scale(state.scaling), state, radius);
}

// Hovered colours: raised and filled a10, framed its surface in an a8 ring,
// tinted a4, outlined a2, bare a3; links unchanged.
StyleRefinement ButtonSkin::refine_button_hovered_polychromy(StyleRefinement style, const ButtonState& state,
                                                             const Theme& theme) const {
  const Color& record = record_of(state, theme);
  switch (state.button_variant) {
    case ButtonVariant::Raised:
    case ButtonVariant::Filled: style.background = record.alpha_scale.step(10); break;
    case ButtonVariant::Framed:
      style.background = record.surface;
      style.box_shadow = BoxShadows{inset(0, 0, 0, 1, record.alpha_scale.step(8))};
      break;
    case ButtonVariant::Tinted: style.background = record.alpha_scale.step(4); break;
    case ButtonVariant::Outlined: style.background = record.alpha_scale.step(2); break;
    case ButtonVariant::Bare: style.background = record.alpha_scale.step(3); break;
    // Links and unknown values get no hover background; the links change their text instead, in
    // refine_button_hovered_typography.
    default: break;
  }
  return style;
}

// Hovered text: links only, a12 and their decoration.
StyleRefinement ButtonSkin::refine_button_hovered_typography(StyleRefinement style, const ButtonState& state,
                                                             const Theme& theme) const {
  if (!is_link(state.button_variant)) return style;
  text_of(style).color = record_of(state, theme).alpha_scale.step(12);
  // The variant's raw value doubles as the decoration code: link 0 gains an underline, link 1 an
  // underline and a pointing hand, and link 2 nothing beyond the a12 colour set above.
  return refine_hovered_link_decoration(std::move(style), static_cast<std::uint8_t>(state.button_variant));
}

// Pressed colours: raised a gradient up from step 9 faded by 0.3 under
// seven inset shadows; filled a10 darkened by 0.08 and desaturated by 0.1;
// framed a3 in an a8 ring; tinted a5; outlined a3; bare a4; links unchanged.
StyleRefinement ButtonSkin::refine_button_active_polychromy(StyleRefinement style, const ButtonState& state,
                                                            const Theme& theme) const {
  const Color& record = record_of(state, theme);
  switch (state.button_variant) {
    case ButtonVariant::Raised: {
      // Taken from the record's plain scale, whereas the resting and hovered fills use the alpha
      // scale.
      const Hsla step9 = record.scale.step(9);
      style.background = zuda::style::LinearGradient{
          .angle = 0.0f, .color_stops = {color::ColorStop{0.0f, step9.fade(0.3f)}, color::ColorStop{1.0f, step9}}};
      style.box_shadow = BoxShadows{
          inset(0, 4, 2, -2, gray(theme).alpha_scale.step(4)), inset(0, 1, 1, 0, gray(theme).alpha_scale.step(7)),
          inset(0, 0, 0, 1, gray(theme).alpha_scale.step(5)),  inset(0, 0, 0, 1, record.alpha_scale.step(9)),
          inset(0, 3, 2, 0, gray(theme).alpha_scale.step(3)),  inset(0, 0, 0, 1, white(theme, 7)),
          inset(0, -2, 1, 0, white(theme, 5)),
      };
      break;
    }
    case ButtonVariant::Filled:
      // Starts from the same a10 that hovering uses, so the darkening and the lower saturation are
      // what set a pressed button apart from a hovered one.
      style.background = record.alpha_scale.step(10).light(-0.08f).saturate(-0.1f);
      break;
    case ButtonVariant::Framed:
      style.background = record.alpha_scale.step(3);
      style.box_shadow = BoxShadows{inset(0, 0, 0, 1, record.alpha_scale.step(8))};
      break;
    case ButtonVariant::Tinted: style.background = record.alpha_scale.step(5); break;
    case ButtonVariant::Outlined: style.background = record.alpha_scale.step(3); break;
    case ButtonVariant::Bare: style.background = record.alpha_scale.step(4); break;
    default: break;
  }
  return style;
}

// Selected: a11 behind raised and filled, a9 behind every other variant.
StyleRefinement ButtonSkin::refine_button_selected_polychromy(StyleRefinement style, const ButtonState& state,
                                                              const Theme& theme) const {
  // Links are not exempt here, unlike in the hovered and pressed styles: they too get the a9
  // background.
  const bool strong =
      state.button_variant == ButtonVariant::Raised || state.button_variant == ButtonVariant::Filled;
  style.background = record_of(state, theme).alpha_scale.step(strong ? 11 : 9);
  return style;
}

// Selected text: the size's font, in the record's contrast colour.
StyleRefinement ButtonSkin::refine_button_selected_typography(StyleRefinement style, const ButtonState& state,
                                                              const Theme& theme) const {
  // The font is set again because button_styles starts the selected style from an empty refinement
  // rather than from the base.
  style = headless::button::refine_button_typography(std::move(style), state.size, theme.font_size_scale());
  text_of(style).color = record_of(state, theme).contrast;
  return style;
}

// Variants 3 to 7, rows 0 to 4 of the base table, get a gray a3 background; the links and values
// from 8 up get a fully transparent one. Value 5 is thus gray, while 1 and 8 are clear.
StyleRefinement refine_button_disabled_polychromy(StyleRefinement style, const ButtonState& state,
                                                  const Theme& theme) {
  const std::uint8_t variant = static_cast<std::uint8_t>(state.button_variant);
  style.background = variant >= 3 && variant <= 7 ? gray(theme).alpha_scale.step(3) : color::transparent_white();
  return style;
}

// Disabled text is gray a8 whatever the button's own colour, except that the Ruby role keeps the
// palette's ruby, also at a8. The cursor changes to the not-allowed sign.
StyleRefinement refine_button_disabled_typography(StyleRefinement style, xtheme::ColorVariant role,
                                                  const Theme& theme) {
  style.mouse_cursor = zuda::style::CursorStyle::OperationNotAllowed;
  const Color& record =
      role == xtheme::ColorVariant::Ruby ? theme.theme_polychromy().color_scale(xtheme::ColorVariant::Ruby) : gray(theme);
  text_of(style).color = record.alpha_scale.step(8);
  return style;
}

// Codes 0 and 1 underline the text and 1 also sets the pointing hand; anything higher returns the
// style untouched.
StyleRefinement refine_hovered_link_decoration(StyleRefinement style, std::uint8_t decoration) {
  if (decoration > 1) return style;
  underline(style);
  if (decoration == 1) style.mouse_cursor = zuda::style::CursorStyle::PointingHand;
  return style;
}

// Label text at 16 px on a 24 px line, medium weight, in the gray's step 12. The gap below is the
// second spacing step, picked by the theme's own scaling flag: 8 px on the full scale, 6.6 px on
// the compact one.
StyleRefinement form_label_style(const Theme& theme) {
  StyleRefinement style;
  style.padding.bottom = geometry::DefiniteLength(geometry::AbsoluteLength(theme.space_scale()[1]));
  zuda::style::TextStyleRefinement& text = text_of(style);
  text.font_size = geometry::AbsoluteLength(theme.font_size_scale()[2]);
  text.line_height = geometry::DefiniteLength(geometry::AbsoluteLength(theme.line_height_scale()[2]));
  text.font_weight = theme.font_weights().medium;
  text.color = gray(theme).scale.step(12);
  return style;
}

// Decodes the colour and role once for the functions that take them as arguments; the skin's
// methods decode them again from the state through record_of.
ButtonStyles button_styles(const ButtonState& state, const Theme& theme) {
  const ButtonSkin skin;
  const std::optional<xtheme::AccentColor> color = xtheme::accent_color_setting(state.color);
  const xtheme::ColorVariant role = xtheme::color_variant_setting(state.color_variant);
  // The base is finished before the aggregate below moves it out. The other members do not read
  // it, so a change to the base does not reach them.
  StyleRefinement base = skin.refine_button_geometry({}, state, theme);
  base = refine_button_polychromy(std::move(base), color, state, theme);
  base = refine_button_typography(std::move(base), color, state, theme);
  return ButtonStyles{
      .base = std::move(base),
      .disabled = refine_button_disabled_polychromy(refine_button_disabled_typography({}, role, theme), state, theme),
      .disabled_focused = xtheme::render_disabled_focused_polychromy({}, theme),
      .hovered = skin.refine_button_hovered_typography(skin.refine_button_hovered_polychromy({}, state, theme), state,
                                                       theme),
      .active = skin.refine_button_active_polychromy({}, state, theme),
      .focused = xtheme::refine_focused_polychromy({}, color, role, theme),
      .selected = skin.refine_button_selected_typography(skin.refine_button_selected_polychromy({}, state, theme),
                                                         state, theme),
  };
}

}  // namespace radix_themes::components::button
