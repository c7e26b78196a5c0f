/*
 * Turns the theme's scales and colours into style refinements for menu and select panels, their
 * separators and their items. Private helpers hold the look the two families share; the skin
 * methods pick the steps and convert select sizes to menu sizes where a shared helper wants them.
 * A refine function takes a style by value, fills in its part and returns it, so calls nest, and
 * the outer one wins where two set the same field. list_styles bundles a list's panel, top section
 * and separator, while item styles are built one at a time from the item's state.
 */
#include "radix_themes/components/menu/xstyle.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "geometry/absolute_length.h"
#include "geometry/definite_length.h"
#include "geometry/length.h"
#include "radix_themes/xtheme/color_setting.h"
#include "radix_themes/xtheme/radius.h"
#include "radix_themes/xtheme/xrender_color.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/style/text_style.h"

namespace radix_themes::components::menu {

namespace {

using geometry::AbsoluteLength;
using geometry::Pixels;
using xtheme::Theme;

using Scale = std::array<Pixels, 9>;

// Step n (from 1) of a scale.
Pixels s(const Scale& scale, std::size_t n) { return scale[n - 1]; }

// Converts pixel steps for the headless functions that take absolute lengths. Input and output
// both have nine slots, so the transform fills the array exactly.
std::array<AbsoluteLength, 9> lengths(const Scale& scale) {
  std::array<AbsoluteLength, 9> out;
  std::ranges::transform(scale, out.begin(), [](Pixels step) { return AbsoluteLength(step); });
  return out;
}

// Creates the text part on first use and otherwise keeps the one there, so a colour can be added
// without losing a font size set earlier. The reference points into `style` and must not outlive
// it.
zuda::style::TextStyleRefinement& text_of(StyleRefinement& style) {
  if (!style.text) style.text.emplace();
  return *style.text;
}

// The shared panel: geometry and colour of a menu or select of `size`.
StyleRefinement refine_panel_geometry(StyleRefinement style, MenuSize size, const Theme& theme) {
  // Hands over space steps 1 and 2 and the first four of the six radii, and leaves the use of
  // `size` to the headless function. The scale is the theme's own, without any item's override.
  const Scale& space = theme.space_scale();
  const std::array<Pixels, 6>& radii = theme.radius_scale();
  return headless::menu::refine_menu_content_geometry(
      std::move(style), size, {AbsoluteLength(s(space, 1)), AbsoluteLength(s(space, 2))},
      {AbsoluteLength(radii[0]), AbsoluteLength(radii[1]), AbsoluteLength(radii[2]), AbsoluteLength(radii[3])});
}

StyleRefinement refine_panel_polychromy(StyleRefinement style, const Theme& theme) {
  style.background = theme.theme_polychromy().color_panel_solid();
  // Assigns the whole shadow value, so shadows already in `style` are dropped. The level is 5
  // here, where the dialog's panel takes 2.
  style.box_shadow = theme.theme_polychromy().shadow().level(5);
  return style;
}

StyleRefinement refine_separator_polychromy(StyleRefinement style, const Theme& theme) {
  style.background = theme.theme_polychromy().muted_color().alpha_scale.step(6);
  return style;
}

// 1 px high with the given margins.
StyleRefinement refine_separator_geometry(StyleRefinement style, Pixels vertical, Pixels left, Pixels right) {
  // The height excludes the margins: with `vertical` at 8 px, the line and its margins take 8 + 1
  // + 8 = 17 px.
  style.size.height = geometry::Length(AbsoluteLength(geometry::px(1.0f)));
  style.margin.top = geometry::Length(AbsoluteLength(vertical));
  style.margin.bottom = geometry::Length(AbsoluteLength(vertical));
  style.margin.left = geometry::Length(AbsoluteLength(left));
  style.margin.right = geometry::Length(AbsoluteLength(right));
  return style;
}

// Draws on the same two space steps as refine_panel_geometry, so the section and the panel around
// it follow the theme's scaling together.
StyleRefinement top_section_style(MenuSize size, const Theme& theme) {
  const Scale& space = theme.space_scale();
  return headless::menu::refine_menu_content_top_section_geometry(
      StyleRefinement(), size, {AbsoluteLength(s(space, 1)), AbsoluteLength(s(space, 2))});
}

// An item's radius: its own, else the theme's against radius step 2.
AbsoluteLength item_radius(const std::optional<AbsoluteLength>& own, const Theme& theme) {
  // An item's own radius is used as it stands; the theme's radius setting is resolved only for
  // items without one. Index 1 is step 2.
  if (own) return *own;
  return AbsoluteLength(theme.radius().resolve(theme.radius_scale()[1]));
}

// Font size and line height come from the theme's scales alone, so an item with a spacing override
// still has the theme's text size. The first three steps of both scales are passed on for `size`.
StyleRefinement refine_item_typography(StyleRefinement style, MenuSize size, const Theme& theme) {
  const Scale& fonts = theme.font_size_scale();
  const Scale& lines = theme.line_height_scale();
  style = headless::menu::refine_menu_item_typography(
      std::move(style), size, {AbsoluteLength(fonts[0]), AbsoluteLength(fonts[1]), AbsoluteLength(fonts[2])},
      {AbsoluteLength(lines[0]), AbsoluteLength(lines[1]), AbsoluteLength(lines[2])});
  // Set after the headless call, so this colour wins; text_of keeps the font size and line height
  // already in the text part.
  text_of(style).color = theme.theme_polychromy().muted_color().alpha_scale.step(12);
  return style;
}

// A horizontal stack packed to the start: the row of an item of `size`.
StyleRefinement refine_item_row(StyleRefinement style, MenuSize size, const Scale& spacing, AbsoluteLength radius) {
  // The stack settings go in first, so the item geometry that follows has the last word on a field
  // both set.
  style.stack_h_();
  // Two triples of space steps go over, 2 to 4 and then 5 to 7. As `s` counts from 1, these are
  // indexes 1 to 3 and 4 to 6 of the scale.
  return headless::menu::refine_menu_item_geometry(
      std::move(style), size,
      {AbsoluteLength(s(spacing, 2)), AbsoluteLength(s(spacing, 3)), AbsoluteLength(s(spacing, 4))},
      {AbsoluteLength(s(spacing, 5)), AbsoluteLength(s(spacing, 6)), AbsoluteLength(s(spacing, 7))}, radius);
}

// Turns the two raw bytes into typed settings before the lookup. The focused background and the
// focused text both come through here, so equal bytes lead both to the same colour record.
const xtheme::Color& item_color(std::uint8_t color, std::uint8_t role, const xtheme::ThemePolychromy& polychromy) {
  return xtheme::render_color(xtheme::accent_color_setting(color), xtheme::color_variant_setting(role), polychromy);
}

}  // namespace

// ---- Panels ----------------------------------------------------------------------

StyleRefinement MenuContentSkin::refine_menu_content_geometry(StyleRefinement style, MenuSize size,
                                                              const Theme& theme) const {
  return refine_panel_geometry(std::move(style), size, theme);
}
StyleRefinement MenuContentSkin::refine_menu_content_polychromy(StyleRefinement style, MenuSize,
                                                                const Theme& theme) const {
  return refine_panel_polychromy(std::move(style), theme);
}
StyleRefinement MenuContentSkin::refine_menu_separator_geometry(StyleRefinement style, MenuSize size,
                                                                const Theme& theme) const {
  const Scale& space = theme.space_scale();
  // Sizes 0 and 1 get step 2 at the sides and size 2 gets step 3, while the space above and below
  // is step 2 whatever the size.
  const Pixels side = s(space, size.value >= 2 ? 3 : 2);
  return refine_separator_geometry(std::move(style), s(space, 2), side, side);
}
StyleRefinement MenuContentSkin::refine_menu_separator_polychromy(StyleRefinement style, MenuSize,
                                                                  const Theme& theme) const {
  return refine_separator_polychromy(std::move(style), theme);
}

StyleRefinement SelectContentSkin::refine_select_content_geometry(StyleRefinement style, SelectSize size,
                                                                  const Theme& theme) const {
  // Converting the size is all that sets this apart from the menu's panel; the shared helper does
  // the rest.
  return refine_panel_geometry(std::move(style), MenuSize::from(size), theme);
}
StyleRefinement SelectContentSkin::refine_select_content_polychromy(StyleRefinement style, SelectSize,
                                                                    const Theme& theme) const {
  return refine_panel_polychromy(std::move(style), theme);
}
StyleRefinement SelectContentSkin::refine_select_separator_geometry(StyleRefinement style, SelectSize size,
                                                                    const Theme& theme) const {
  const Scale& space = theme.space_scale();
  const bool small = size.value == 0;
  // The left margin exceeds the right by one extra step: step 4 for size 0, step 5 otherwise. If
  // steps 2 and 4 were 8 px and 16 px, a small separator would start 24 px in and stop 8 px before
  // the right edge.
  const Pixels left = small ? s(space, 2) + s(space, 4) : s(space, 3) + s(space, 5);
  const Pixels right = small ? s(space, 2) : s(space, 3);
  return refine_separator_geometry(std::move(style), s(space, 2), left, right);
}
StyleRefinement SelectContentSkin::refine_select_separator_polychromy(StyleRefinement style, SelectSize,
                                                                      const Theme& theme) const {
  return refine_separator_polychromy(std::move(style), theme);
}

headless::skin::ListStyles list_styles(MenuSize size, const Theme& theme) {
  const MenuContentSkin skin;
  // Designated initialisers must follow the order in which ListStyles declares its members. For
  // panel and separator the geometry call is nested inside the colour call and so runs first.
  return headless::skin::ListStyles{
      .panel = skin.refine_menu_content_polychromy(skin.refine_menu_content_geometry({}, size, theme), size, theme),
      .top_section = top_section_style(size, theme),
      .separator =
          skin.refine_menu_separator_polychromy(skin.refine_menu_separator_geometry({}, size, theme), size, theme),
  };
}

headless::skin::ListStyles list_styles(SelectSize size, const Theme& theme) {
  const SelectContentSkin skin;
  return headless::skin::ListStyles{
      .panel =
          skin.refine_select_content_polychromy(skin.refine_select_content_geometry({}, size, theme), size, theme),
      .top_section = top_section_style(MenuSize::from(size), theme),
      .separator = skin.refine_select_separator_polychromy(skin.refine_select_separator_geometry({}, size, theme),
                                                           size, theme),
  };
}

// ---- Items -----------------------------------------------------------------------

StyleRefinement refine_menu_item_geometry(StyleRefinement style, MenuSize size, const Scale& spacing, Pixels radius) {
  // For callers that have already settled on a scale and a radius: the radius passes through as
  // given, without the theme's radius setting.
  return refine_item_row(std::move(style), size, spacing, AbsoluteLength(radius));
}

StyleRefinement MenuItemSkin::refine_menu_item_geometry(StyleRefinement style, const MenuItemState& state,
                                                        const Theme& theme) const {
  // The override picks the scale for this item only; the panel and separators call space_scale()
  // without one, so an item can be spaced differently from the list around it.
  return refine_item_row(std::move(style), state.size, theme.space_scale(state.spacing_override),
                         item_radius(state.radius, theme));
}

StyleRefinement MenuItemSkin::refine_menu_item_typography(StyleRefinement style, const MenuItemState& state,
                                                          const Theme& theme) const {
  return refine_item_typography(std::move(style), state.size, theme);
}

StyleRefinement SelectItemSkin::refine_select_item_geometry(StyleRefinement style, const SelectItemState& state,
                                                            const Theme& theme) const {
  style.stack_h_();
  const Scale& spacing = theme.space_scale(state.spacing_override);
  // Unlike the menu row, this passes steps 5 to 7 and then the whole nine-step scale, both taken
  // from the item's own spacing.
  return headless::select::refine_select_item_geometry(
      std::move(style), state.size,
      {AbsoluteLength(s(spacing, 5)), AbsoluteLength(s(spacing, 6)), AbsoluteLength(s(spacing, 7))},
      lengths(spacing), item_radius(state.radius, theme));
}

StyleRefinement SelectItemSkin::refine_select_item_typography(StyleRefinement style, const SelectItemState& state,
                                                              const Theme& theme) const {
  return refine_item_typography(std::move(style), MenuSize::from(state.size), theme);
}

StyleRefinement refine_menu_item_focused_polychromy(StyleRefinement style, std::uint8_t color, std::uint8_t role,
                                                    MenuVariant variant, const xtheme::ThemePolychromy& polychromy) {
  const xtheme::Color& record = item_color(color, role, polychromy);
  // Variant 0 gets the solid step 9, the others the alpha step 4. The focused typography tests the
  // same value; the two must stay in step, or the text colour would no longer be the one meant for
  // its background.
  style.background = variant.value == 0 ? record.scale.step(9) : record.alpha_scale.step(4);
  return style;
}
StyleRefinement refine_menu_item_focused_polychromy(StyleRefinement style, std::uint8_t color, std::uint8_t role,
                                                    SelectVariant variant, const xtheme::ThemePolychromy& polychromy) {
  // The converted variant selects the MenuVariant overload, so this call does not recurse.
  return refine_menu_item_focused_polychromy(std::move(style), color, role, MenuVariant::from(variant), polychromy);
}

StyleRefinement refine_menu_item_focused_typography(StyleRefinement style, std::uint8_t color, std::uint8_t role,
                                                    MenuVariant variant, const xtheme::ThemePolychromy& polychromy) {
  const xtheme::Color& record = item_color(color, role, polychromy);
  // Pairs with the focused background: the contrast colour goes on the solid fill of variant 0,
  // and alpha step 11 on the tint of the others.
  text_of(style).color = variant.value == 0 ? record.contrast : record.alpha_scale.step(11);
  return style;
}
StyleRefinement refine_menu_item_focused_typography(StyleRefinement style, std::uint8_t color, std::uint8_t role,
                                                    SelectVariant variant, const xtheme::ThemePolychromy& polychromy) {
  return refine_menu_item_focused_typography(std::move(style), color, role, MenuVariant::from(variant), polychromy);
}

StyleRefinement refine_menu_item_disabled_typography(StyleRefinement style, const xtheme::ThemePolychromy& polychromy) {
  // Sets the colour alone; a font size or line height already in `style` is left as it was.
  text_of(style).color = polychromy.muted_color().alpha_scale.step(8);
  return style;
}

// Gives an item's text style without its row geometry, built from an empty refinement. The app is
// only read, for the global theme.
StyleRefinement menu_item_typography_style(const MenuItemState& state, const zuda::app::App& app) {
  return MenuItemSkin().refine_menu_item_typography(StyleRefinement(), state, app.global<Theme>());
}

}  // namespace radix_themes::components::menu
