/*
 * Builds two pieces for lists shown in poppers: the bordered strip at the top and the placeholder
 * for an empty list. Colours and side spacing of the strip come from the kit theme, while the
 * placeholder is sized in rems and so grows with the root font size.
 */
#include "lomira_ui/components/popper_list.h"

#include <utility>

#include "geometry/absolute_length.h"
#include "geometry/definite_length.h"
#include "geometry/length.h"
#include "geometry/pixels.h"
#include "geometry/rems.h"
#include "lomira_ui/xtheme/theme.h"
#include "tabler_icons/icon_element.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"

namespace lomira_ui::components {

zuda::components::Div render_top_section(const zuda::app::App& app) {
  const xtheme::Theme& theme = app.global<xtheme::Theme>();
  zuda::components::Div section = zuda::components::div();
  zuda::style::StyleRefinement& style = section.style();
  style.border_widths.bottom = geometry::AbsoluteLength(geometry::px(1.0f));
  style.border_color = theme.border_color();
  // Keeps the strip at its full height when the list below it needs more room than there is.
  style.flex_shrink = 0.0f;
  // Index 2 is the third of the nine spacing steps, and follows the skin variant.
  const geometry::DefiniteLength side(geometry::AbsoluteLength(theme.space_scale()[2]));
  style.padding.left = side;
  style.padding.right = side;
  return section;
}

zuda::components::Div render_empty_popper_content(const zuda::style::StyleRefinement& icon_style) {
  zuda::components::Icon icon = zuda::element::IntoElementFor<tabler_icons::Icon>::into_element(tabler_icons::Icon::Inbox);
  icon.style().size.width = geometry::Length(geometry::AbsoluteLength(geometry::Rems(2.0f)));
  icon.style().size.height = geometry::Length(geometry::AbsoluteLength(geometry::Rems(2.0f)));
  // Applied after the default size, so a width or height in icon_style wins over the 2 rems.
  icon.style().refine(icon_style);
  zuda::components::Div box = zuda::components::div().stack_v();
  box.style().opacity = 0.5f;
  // The height is fixed but the width is a minimum: at 16 pixels per rem the box is 128 high and
  // at least 192 wide.
  box.style().size.height = geometry::Length(geometry::AbsoluteLength(geometry::Rems(8.0f)));
  box.style().min_size.width = geometry::Length(geometry::AbsoluteLength(geometry::Rems(12.0f)));
  box.child_(std::move(icon));
  return box;
}

}  // namespace lomira_ui::components
