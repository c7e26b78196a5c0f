/*
 * Turns a text input's state and the theme into the styles for its base, placeholder, focused,
 * masked and disabled looks. The entry function picks field or area geometry, then passes that one
 * style through the fill and typography steps, while the other looks start from empty styles.
 * Fields and areas therefore share their colours and differ here only in geometry. The typography
 * step also has a side effect: it recolours the text selection held in the shared state.
 */
#include "radix_themes/components/text_field/xstyle.h"

#include <cstdint>
#include <optional>

#include "color/hsla.h"
#include "color/rgba.h"
#include "geometry/length.h"
#include "geometry/pixels.h"
#include "radix_themes/xtheme/color.h"
#include "radix_themes/xtheme/color_setting.h"
#include "radix_themes/xtheme/focus_ring.h"
#include "radix_themes/xtheme/radius.h"
#include "zuda/style/background.h"
#include "zuda/style/text_style.h"
#include "zuda/util/shared_cell.h"

namespace radix_themes::components::text_field {

namespace {

using color::Hsla;
using xtheme::Color;
using xtheme::Theme;

// Values of the input's variant byte. Another value is accepted too: it gets no fill, and its text
// is gray like that of the shadowed and bordered variants.
constexpr std::uint8_t kShadowed = 0;
constexpr std::uint8_t kBordered = 1;
constexpr std::uint8_t kTinted = 2;

// The settings a step reads, copied out so no borrow outlives the read.
struct Settings {
  // `color` and `radius` are empty when the input makes no choice of its own, and the theme's
  // value is then used. `role` is only passed on to the focused style.
  std::uint8_t variant;
  std::optional<xtheme::AccentColor> color;
  xtheme::ColorVariant role;
  std::optional<xtheme::Radius> radius;
};

Settings settings_of(const SharedTextInputState& state) {
  // The borrow ends on return, so callers can hand `state` to other code or borrow it again.
  auto input = state->borrow();
  return {input->variant, xtheme::accent_color_setting(input->color), xtheme::color_variant_setting(input->color_role),
          input->radius};
}

// The input's own colour, or the theme's accent.
const Color& record_of(const Settings& settings, const Theme& theme) {
  // The result is a reference to a colour record reached through the theme, not a copy, so it must
  // not be kept longer than the theme.
  const xtheme::ThemePolychromy& polychromy = theme.theme_polychromy();
  return polychromy.record(settings.color.value_or(polychromy.accent()));
}

// The last two hex digits are the alpha: dark mode gets black at 0x40, 64/255 or about 25%, and
// other modes get white at 0xd9, 217/255 or about 85%. What lies behind the input shows through in
// both.
Hsla surface(const Theme& theme) {
  return Hsla::from(theme.theme_mode() == xsystem::xtheme::ThemeMode::Dark ? color::rgba_hex(0x00000040)
                                                                          : color::rgba_hex(0xffffffd9));
}

// Step 12 of the record when tinted, of the gray otherwise.
Hsla text_color(const Settings& settings, const Theme& theme) {
  // A colour chosen on a shadowed or bordered input does not reach its text. It still colours the
  // selection and is passed to the focused style.
  const Color& record = settings.variant == kTinted ? record_of(settings, theme) : theme.theme_polychromy().muted_color();
  return record.scale.step(12);
}

zuda::style::TextStyleRefinement& text_of(StyleRefinement& style) {
  // Creates the text part only when it is absent, so text settings made by an earlier step are
  // kept.
  if (!style.text) style.text.emplace();
  return *style.text;
}

geometry::Pixels corner_radius(const Settings& settings, const Theme& theme) {
  // The input's radius wins over the theme's. Either one is resolved against the second entry of
  // the radius scale, index 1.
  return settings.radius.value_or(theme.radius()).resolve(theme.radius_scale()[1]);
}

// Both colours come from the alpha scale, so the fill stays translucent. The background is fixed
// at step 3 and only the text step varies: 9 for masked, 6 for disabled.
StyleRefinement gray_fill(const Theme& theme, std::size_t text_step) {
  const Color& gray = theme.theme_polychromy().muted_color();
  StyleRefinement style;
  style.background = gray.alpha_scale.step(3);
  text_of(style).color = gray.alpha_scale.step(text_step);
  return style;
}

}  // namespace

StyleRefinement TextInputSkin::refine_text_field_geometry(StyleRefinement style, const SharedTextInputState& state,
                                                          const Theme& theme) const {
  return headless::text_field::refine_text_field_geometry(std::move(style), state, theme.space_scale(),
                                                          corner_radius(settings_of(state), theme));
}

StyleRefinement TextInputSkin::refine_text_area_geometry(StyleRefinement style, const SharedTextInputState& state,
                                                         const Theme& theme) const {
  return headless::text_area::refine_text_area_geometry(std::move(style), state, theme.space_scale(),
                                                        corner_radius(settings_of(state), theme));
}

StyleRefinement TextInputSkin::refine_text_field_polychromy(StyleRefinement style, const SharedTextInputState& state,
                                                            const Theme& theme) const {
  const Settings settings = settings_of(state);
  // Each variant sets only the fields it needs and leaves the rest of the incoming style as it
  // was. Only the bordered one adds a border width here; the shadowed one marks its edge with a
  // shadow instead.
  switch (settings.variant) {
    case kShadowed:
      style.background = surface(theme);
      style.box_shadow = theme.theme_polychromy().shadow().level(1);
      break;
    case kBordered:
      style.background = surface(theme);
      style.border_widths = geometry::EdgesRefinement<geometry::AbsoluteLength>::all(geometry::px(1.0f));
      style.border_color = theme.theme_polychromy().muted_color().alpha_scale.step(7);
      break;
    case kTinted:
      style.background = record_of(settings, theme).alpha_scale.step(3);
      break;
    default:  // no fill
      break;
  }
  return style;
}

StyleRefinement TextInputSkin::refine_text_field_typography(StyleRefinement style, const SharedTextInputState& state,
                                                            const Theme& theme) const {
  const Settings settings = settings_of(state);
  // Copying the shared handle lets the borrow of the input state end with this statement, before
  // the selection itself is borrowed for writing.
  const xsystem::xtext::SharedTextSelection selection = state->borrow()->text_selection;
  // Changes shared state rather than `style`, so calling this method has an effect even if its
  // result is dropped. The selection takes the input's colour, or the accent, in every variant.
  selection->borrow_mut()->set_color_(record_of(settings, theme).alpha_scale.step(5));
  style = headless::text_field::refine_text_field_typography(std::move(style), state, theme.font_size_scale(),
                                                             theme.line_height_scale());
  // Set after the headless step, so this colour stands whatever that step put there.
  text_of(style).color = text_color(settings, theme);
  return style;
}

StyleRefinement TextInputSkin::refine_text_field_placeholder_typography(StyleRefinement style,
                                                                        const SharedTextInputState& state,
                                                                        const Theme& theme) const {
  // The same colour as the typed text, with 0.6 given as its alpha, so the placeholder follows the
  // variant and colour settings too.
  text_of(style).color = text_color(settings_of(state), theme).set_alpha(0.6f);
  return style;
}

TextInputStyles text_input_styles(InputShape shape, const SharedTextInputState& state, const Theme& theme) {
  const TextInputSkin skin;
  // Only this first step depends on the shape. The style then moves through the fill and
  // typography steps, each adding to what it receives, so a later step overrides an earlier one
  // where they set the same field.
  StyleRefinement base = shape == InputShape::Area ? skin.refine_text_area_geometry({}, state, theme)
                                                   : skin.refine_text_field_geometry({}, state, theme);
  base = skin.refine_text_field_polychromy(std::move(base), state, theme);
  base = skin.refine_text_field_typography(std::move(base), state, theme);
  const Settings settings = settings_of(state);
  // Apart from `.base`, each member is a partial style that holds just the settings of that look,
  // not a full copy of the base.
  return TextInputStyles{
      .base = std::move(base),
      .placeholder = skin.refine_text_field_placeholder_typography({}, state, theme),
      .focused = xtheme::refine_focused_polychromy({}, settings.color, settings.role, theme),
      .masked = gray_fill(theme, 9),
      .disabled = gray_fill(theme, 6),
      .disabled_focused = xtheme::render_disabled_focused_polychromy({}, theme),
  };
}

}  // namespace radix_themes::components::text_field
