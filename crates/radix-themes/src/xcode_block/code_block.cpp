/*
 * Dresses a headless code block in the theme: it works out one style each for the block, its
 * header and its body, and adds a Copy button. The refine methods each take a style by value, set
 * a few fields and return it, so code_block_styles can chain them from an empty refinement.
 * Rendering takes the state out of its cell, computes the styles while that state is still whole,
 * and only then moves the state into the headless block.
 */
#include "radix_themes/xcode_block/code_block.h"

#include <string>

#include "geometry/rems.h"
#include "radix_icons/icon.h"
#include "radix_icons/icon_element.h"
#include "radix_themes/components/button/button.h"
#include "radix_themes/xtheme/theme.h"
#include "radix_themes/xtheme/xrender_color.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/window/window.h"

namespace radix_themes::xcode_block {

using zuda::style::StyleRefinement;

// These checks tie CodeBlockLook to what the headless block expects of a look. If a refine
// method's signature drifts, the build stops here instead of deep inside a template.
static_assert(headless::code_block::CodeBlockGeometry<CodeBlockLook, xtheme::Theme>);
static_assert(headless::code_block::CodeBlockTypography<CodeBlockLook, xtheme::Theme>);
static_assert(headless::code_block::CodeBlockHeaderGeometry<CodeBlockLook, xtheme::Theme>);
static_assert(headless::code_block::CodeBlockHeaderPolychromy<CodeBlockLook, xtheme::Theme>);
static_assert(headless::code_block::CodeBlockBodyGeometry<CodeBlockLook, xtheme::Theme>);
static_assert(headless::code_block::CodeBlockBodyPolychromy<CodeBlockLook, xtheme::Theme>);

namespace {

// The look's radius is resolved against step 3 of the theme's radius scale. Block, header and body
// all come here, which keeps their outer corners equal.
geometry::AbsoluteLength corner(const CodeBlockLook& look, const xtheme::Theme& theme) {
  return geometry::AbsoluteLength(look.radius.resolve(theme.radius_scale()[2]));
}

void hide_overflow(StyleRefinement& style) { style.overflow.x = style.overflow.y = xlayout::Overflow::Hidden; }

// Space step 2 above and below, step 4 on either side.
void pad(StyleRefinement& style, const xtheme::Theme& theme) {
  const auto& space = theme.space_scale();
  style.padding.top = style.padding.bottom = geometry::DefiniteLength(geometry::AbsoluteLength(space[1]));
  style.padding.left = style.padding.right = geometry::DefiniteLength(geometry::AbsoluteLength(space[3]));
}

StyleRefinement with_code_font_size(StyleRefinement style) {
  // The text refinement is created only when absent, so text fields set by an earlier step
  // survive. The size of 0.875 rem comes to 14 pixels at a 16-pixel rem.
  if (!style.text) style.text.emplace();
  style.text->font_size = geometry::AbsoluteLength(geometry::rems(0.875f));
  return style;
}

const color::ColorScale& gray_alpha(const xtheme::Theme& theme) {
  return theme.theme_polychromy().color_scale(xtheme::ColorVariant::Gray).alpha_scale;
}

// The actions at the right of the header: the Copy button, which copies
// the code as it was when the block rendered.
zuda::components::Div actions_section(std::string code) {
  // The string is a by-value parameter and is moved into the click handler, so the button does not
  // depend on the block's own text staying alive.
  return zuda::components::div().stack_h().child(
      components::button::button_stateful("Copy")
          .on_hovered_style(
              [](StyleRefinement& hovered) { hovered.mouse_cursor = zuda::style::CursorStyle::PointingHand; })
          .on_click(components::button::CopyToClipboard(std::move(code)))
          .child(radix_icons::Icon::Copy));
}

}  // namespace

StyleRefinement CodeBlockLook::refine_code_block_geometry(StyleRefinement style, const State&,
                                                          const xtheme::Theme& theme) const {
  style.corner_radii = geometry::CornersRefinement<geometry::AbsoluteLength>::all(corner(*this, theme));
  hide_overflow(style);
  return style;
}

StyleRefinement CodeBlockLook::refine_code_block_typography(StyleRefinement style, const State&,
                                                            const xtheme::Theme& theme) const {
  // This has to come first: it makes sure the text refinement exists, and the colour line below
  // dereferences it without a check. With no colour in the settings the text colour is left as it
  // came in.
  style = with_code_font_size(std::move(style));
  if (text_settings.color) {
    style.text->color = theme.theme_polychromy().record(*text_settings.color).alpha_scale.step(11);
  }
  return style;
}

StyleRefinement CodeBlockLook::refine_code_block_header_geometry(StyleRefinement style, const State&,
                                                                 const xtheme::Theme& theme) const {
  pad(style, theme);
  // Only the top corners are rounded here; the body rounds the bottom ones. Together they follow
  // the outline of the block, and the edge where they meet stays square.
  style.corner_radii.top_left = style.corner_radii.top_right = corner(*this, theme);
  hide_overflow(style);
  return style;
}

StyleRefinement CodeBlockLook::refine_code_block_header_polychromy(StyleRefinement style, const State&,
                                                                   const xtheme::Theme& theme) const {
  style.border_color = gray_alpha(theme).step(5);
  // The single bottom edge is the line between header and body; the frame around the whole block
  // is set in code_block_styles.
  style.border_widths.bottom = geometry::AbsoluteLength(geometry::px_1());
  return style;
}

StyleRefinement CodeBlockLook::refine_code_block_body_geometry(StyleRefinement style, const State&,
                                                               const xtheme::Theme& theme) const {
  pad(style, theme);
  // The body starts from an empty refinement and reaches this point before any font size is set,
  // so the text part must be created before white_space can be written.
  if (!style.text) style.text.emplace();
  style.text->white_space = zuda::style::WhiteSpace::Normal;
  style.corner_radii.bottom_right = style.corner_radii.bottom_left = corner(*this, theme);
  hide_overflow(style);
  return style;
}

StyleRefinement CodeBlockLook::refine_code_block_body_polychromy(StyleRefinement style, const State&,
                                                                 const xtheme::Theme& theme) const {
  // Taken from the alpha scale, so the accent tint mixes with whatever lies behind the body.
  style.background = zuda::style::Background(
      theme.theme_polychromy().color_scale(xtheme::ColorVariant::Accent).alpha_scale.step(2));
  return style;
}

CodeBlockStyles code_block_styles(const CodeBlockState& state, const xtheme::Theme& theme) {
  const CodeBlockLook& look = state.look;
  const headless::code_block::CodeBlockState& inner = state.code_block;

  // The order matters for the block: geometry, frame and typography come from the theme first, and
  // the caller's style is refined in last so that it overrides them. Header and body take no
  // caller style, only what the look and the theme give.
  StyleRefinement block = look.refine_code_block_geometry(StyleRefinement(), inner, theme);
  block.border_color = gray_alpha(theme).step(5);
  block.border_1_();
  block = look.refine_code_block_typography(std::move(block), inner, theme);
  block.refine_style_(inner.style);

  StyleRefinement header = look.refine_code_block_header_geometry(StyleRefinement(), inner, theme);
  // The font size is repeated on header and body, each of which has a style of its own; the helper
  // keeps the other text fields already there.
  header = with_code_font_size(look.refine_code_block_header_polychromy(std::move(header), inner, theme));

  StyleRefinement body = look.refine_code_block_body_geometry(StyleRefinement(), inner, theme);
  body = with_code_font_size(look.refine_code_block_body_polychromy(std::move(body), inner, theme));
  return {std::move(block), std::move(header), std::move(body)};
}

headless::code_block::CodeBlock CodeBlock::render(zuda::window::Window&, zuda::app::App& app) {
  const xtheme::Theme& theme = app.global<xtheme::Theme>();
  CodeBlockState state = state_.take();
  CodeBlockStyles styles = code_block_styles(state, theme);
  // The text is needed twice, by the block and by the Copy button. It must be copied before the
  // next statement, which moves the state it lives in.
  std::string code(std::string_view(state.code_block.text));
  return headless::code_block::code_block_from_state(std::move(state.code_block))
      .set_style(std::move(styles.block))
      .set_block_code_header_style(std::move(styles.header))
      .set_block_code_body_style(std::move(styles.body))
      .set_actions_section(actions_section(std::move(code)));
}

}  // namespace radix_themes::xcode_block
