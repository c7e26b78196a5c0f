/*
 * Builds the plain boxes that the settings panes are put together from: pane, list, entry,
 * heading, and the bordered block with its text. Each function returns a fresh Div for the caller
 * to fill with children. Padding and gaps mostly come from the theme's space scale through
 * space(), which counts steps from 1, so that they follow the active skin; a few sizes are fixed
 * in pixels or rems.
 */
#include "lomira_ui/xsettings/layout.h"

#include <utility>

#include "geometry/length.h"
#include "geometry/rems.h"
#include "zuda/style/style.h"

namespace lomira_ui::xsettings {
namespace {

using geometry::DefiniteLength;
using geometry::Length;
using zuda::style::StyleRefinement;

// Step `n` (from 1) of the active skin's space scale.
geometry::Pixels space(const xtheme::Theme& theme, std::size_t n) { return theme.space_scale().at(n - 1); }

void column(StyleRefinement& style) {
  style.display = zuda::style::Display::Flex;
  style.flex_direction = zuda::style::FlexDirection::Column;
}

void gap(StyleRefinement& style, geometry::Pixels length) {
  style.gap.width = style.gap.height = DefiniteLength(length);
}

}  // namespace

zuda::components::Div settings_content() {
  zuda::components::Div pane;
  StyleRefinement& style = pane.style();
  column(style);
  style.size.height = Length(geometry::relative(1.0f));
  // Takes up the room its siblings leave along the parent's main axis.
  style.flex_grow = 1.0f;
  return std::move(pane).shadow_md();
}

zuda::components::Div section(const xtheme::Theme& theme) {
  zuda::components::Div list;
  StyleRefinement& style = list.style();
  // Step 4 is index 3 of the scale; step 6 below is index 5.
  style.padding.top = style.padding.bottom = DefiniteLength(space(theme, 4));
  style.padding.left = style.padding.right = DefiniteLength(space(theme, 6));
  column(style);
  gap(style, space(theme, 5));
  style.min_size.width = Length(geometry::px(450));
  return std::move(list).bg(theme.content_bg());
}

zuda::components::Div subsection(const xtheme::Theme& theme) {
  zuda::components::Div box;
  StyleRefinement& style = box.style();
  column(style);
  // FlexStart leaves children at their own width instead of stretching them, which is why
  // subsection_description asks for the full width itself.
  style.align_items = zuda::style::AlignItems::FlexStart;
  style.justify_content = zuda::style::AlignContent::Start;
  gap(style, space(theme, 2));
  return box;
}

zuda::components::Div subsection_name() {
  zuda::components::Div heading;
  heading.style().padding.left = DefiniteLength(geometry::Rems(0.5f));
  // emplace() starts a new text refinement, so calling it again on this style would drop the
  // weight.
  heading.style().text.emplace().font_weight = zuda::font::FontWeight{600.0f};
  return heading;
}

zuda::components::Div subsection_description(const xtheme::Theme& theme) {
  const auto& gray = theme.muted_color_scale().scale;
  zuda::components::Div block;
  StyleRefinement& style = block.style();
  column(style);
  style.text.emplace().color = gray.step(12).fade(-0.5f);
  style.background = zuda::style::Background(gray.step(2));
  // Three quarters of step 2: a step of 8 px gives a radius of 6 px.
  const geometry::Pixels radius = geometry::px(space(theme, 2).value * 0.75f);
  style.corner_radii = geometry::CornersRefinement<geometry::AbsoluteLength>::all(radius);
  gap(style, space(theme, 3));
  style.padding = geometry::EdgesRefinement<geometry::DefiniteLength>::all(space(theme, 3));
  style.size.width = Length(geometry::relative(1.0f));
  style.border_color = gray.step(7).fade(-0.5f);
  return std::move(block).border_1();
}

zuda::components::Div subsection_description_text() {
  zuda::components::Div text;
  // 14 px where a rem is 16 px.
  text.style().text.emplace().font_size = geometry::AbsoluteLength(geometry::Rems(0.875f));
  return text;
}

}  // namespace lomira_ui::xsettings
