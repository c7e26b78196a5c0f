/*
 * Draws a checkbox from its state and the theme: a headless checkbox with base, checked and
 * disabled styles, and an SVG check mark as its child. Rendering takes the stored state, brings
 * its check value up to date from an entity, then derives the styles and the mark before giving
 * the state away. The box and the mark share one geometry method, so they keep the same size.
 * Sizes and variants beyond the known range fall back to the last one.
 */
#include "radix_themes/components/checkbox/checkbox.h"

#include <algorithm>
#include <array>

#include "color/hsla.h"
#include "geometry/length.h"
#include "geometry/pixels.h"
#include "radix_themes/xtheme/color_setting.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/style/box_shadow.h"
#include "zuda/style/text_style.h"

namespace radix_themes::components::checkbox {

namespace {

using color::Hsla;
using xtheme::Color;
using xtheme::Theme;
using zuda::style::BoxShadow;
using zuda::style::BoxShadows;

// A colour id of 26 or more means none, and the theme's accent steps in. Unlike the button, the
// checkbox has no colour variant in this choice.
const Color& record_of(const CheckboxState& state, const Theme& theme) {
  const xtheme::ThemePolychromy& polychromy = theme.theme_polychromy();
  return polychromy.record(xtheme::accent_color_setting(state.color).value_or(polychromy.accent()));
}

const Color& gray(const Theme& theme) { return theme.theme_polychromy().muted_color(); }

// A shadow straight down: (offset y, blur, spread) in `colour`.
BoxShadow shadow(float y, float blur, float spread, Hsla colour, bool inset) {
  return BoxShadow{.blur_radius = geometry::px(blur), .color = colour, .inset = inset,
                   .offset = {geometry::px(0.0f), geometry::px(y)}, .spread_radius = geometry::px(spread)};
}

zuda::style::TextStyleRefinement& text_of(StyleRefinement& style) {
  if (!style.text) style.text.emplace();
  return *style.text;
}

// Clamps the stored byte, so 7 is treated as variant 2 and the switches need no other guard.
std::uint8_t variant_of(const CheckboxState& state) { return std::min<std::uint8_t>(state.variant, 2); }

// The indicator, or step 12 with high contrast.
Hsla indicator(const CheckboxState& state, const Color& record) {
  return state.high_contrast ? record.scale.step(12) : record.indicator;
}

}  // namespace

StyleRefinement CheckboxSkin::refine_checkbox_geometry(StyleRefinement style, const CheckboxState& state,
                                                       const Theme& theme) const {
  static constexpr std::array<float, 3> kFactor = {0.875f, 1.0f, 1.25f};
  const float factor = kFactor[std::min<std::size_t>(state.size, 2)];
  const geometry::Pixels side = theme.space_scale()[3] * factor;
  const geometry::Pixels radius = theme.radius_scale()[0] * factor;
  style.size.width = style.size.height = geometry::Length(side);
  style.corner_radii = geometry::CornersRefinement<geometry::AbsoluteLength>::all(radius);
  return style;
}

StyleRefinement CheckboxSkin::refine_checkbox_polychromy(StyleRefinement style, const CheckboxState& state,
                                                         const Theme& theme) const {
  const Color& record = record_of(state, theme);
  switch (variant_of(state)) {
    // Sunken look: two 1 px inset rings in gray, then two soft inset shadows shifted 1.5 px down,
    // one gray and one black.
    case 0:
      style.background = record.surface;
      style.box_shadow = BoxShadows{
          shadow(0, 0, 1, gray(theme).alpha_scale.step(3), true), shadow(0, 0, 1, gray(theme).alpha_scale.step(5), true),
          shadow(1.5f, 2, 0, gray(theme).alpha_scale.step(2), true),
          shadow(1.5f, 2, 0, theme.theme_polychromy().black_alpha().step(2), true)};
      break;
    case 1:
      style.background = record.alpha_scale.step(5);
      style.border_color = color::transparent_white();
      break;
    // The 1 px ring is an outer shadow, so it lies around the box and takes no room in its layout.
    default:
      style.background = record.surface;
      style.box_shadow = BoxShadows{shadow(0, 0, 1, gray(theme).alpha_scale.step(7), false)};
      break;
  }
  return style;
}

// Variant 1 keeps its a5 fill when checked unless high contrast raises it to a6, so without high
// contrast the mark alone shows the change. The other variants fill with the indicator colour, or
// with step 12 under high contrast.
StyleRefinement CheckboxSkin::refine_checkbox_checked_polychromy(StyleRefinement style, const CheckboxState& state,
                                                                 const Theme& theme) const {
  const Color& record = record_of(state, theme);
  style.background = variant_of(state) == 1 ? record.alpha_scale.step(state.high_contrast ? 6 : 5)
                                            : indicator(state, record);
  style.box_shadow = BoxShadows{};  // the variant's shadows go
  return style;
}

// The mark has to stand out from the checked fill: a11 over the light tint of variant 1, the
// record's contrast colour over the stronger fill of the others.
StyleRefinement CheckboxSkin::refine_checkbox_check_checked_polychromy(StyleRefinement style,
                                                                       const CheckboxState& state,
                                                                       const Theme& theme) const {
  const Color& record = record_of(state, theme);
  text_of(style).color = variant_of(state) == 1 ? record.alpha_scale.step(11) : record.contrast;
  return style;
}

// Builds the mark at the full size of the box. Its colour is fixed here, gray a8 when disabled and
// the checked colour otherwise; state.check is not consulted.
zuda::components::Svg render_check(const CheckboxState& state, const Theme& theme) {
  const CheckboxSkin skin;
  StyleRefinement mark = skin.refine_checkbox_geometry({}, state, theme);
  if (state.disabled) {
    text_of(mark).color = gray(theme).alpha_scale.step(8);
  } else {
    mark = skin.refine_checkbox_check_checked_polychromy(std::move(mark), state, theme);
  }
  zuda::components::Svg check = zuda::components::svg().path("radix-icons/check.svg");
  check.refine_style_(mark);
  return check;
}

headless::checkbox::Checkbox Checkbox::render(zuda::window::Window& window, zuda::app::App& app) {
  CheckboxState state = state_.take();
  // The entity's value replaces the one in the state, and must do so before the state is moved
  // into the headless checkbox below.
  state.check = headless::checkbox::checkbox_check_entity(state, window, app).read(app).check;
  const Theme& theme = app.global<Theme>();
  const CheckboxSkin skin;
  StyleRefinement base = skin.refine_checkbox_polychromy(skin.refine_checkbox_geometry({}, state, theme), state, theme);
  StyleRefinement checked = skin.refine_checkbox_checked_polychromy({}, state, theme);
  StyleRefinement disabled;
  // The disabled style changes just the box's background; the mark already got its disabled colour
  // in render_check.
  disabled.background = gray(theme).alpha_scale.step(3);
  zuda::components::Svg check = render_check(state, theme);
  // Moving the state comes last, since the styles and the mark above all read it.
  return headless::checkbox::Checkbox::new_from_state(std::move(state))
      .child(std::move(check))
      .set_style(std::move(base))
      .set_checked_style(std::move(checked))
      .set_disabled_style(std::move(disabled));
}

// The number becomes the element id; the other settings keep their defaults.
Checkbox checkbox_stateful(std::size_t id) {
  CheckboxState state;
  state.interactivity.element_id = zuda::element::ElementId(id);
  return Checkbox(std::move(state));
}

}  // namespace radix_themes::components::checkbox
