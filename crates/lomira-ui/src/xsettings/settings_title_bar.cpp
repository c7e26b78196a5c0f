/*
 * Draws the title bar of a settings pane, with its height and title given by the pane and its
 * colors and side padding by the theme.
 */
#include "lomira_ui/xsettings/settings_title_bar.h"

#include <utility>

#include "geometry/length.h"
#include "geometry/rems.h"
#include "lomira_ui/xtheme/theme.h"
#include "title_bar/title_bar.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/element/into_element.h"

namespace lomira_ui::xsettings {

// Callable on an rvalue only, because the title is moved into the bar.
zuda::element::AnyElement SettingsTitleBar::render(zuda::window::Window&, zuda::app::App& app) && {
  const xtheme::Theme& theme = app.global<xtheme::Theme>();
  const auto& gray = theme.muted_color_scale().scale;
  title_bar::TitleBar bar = title_bar::title_bar().child(std::move(title));
  zuda::style::StyleRefinement& style = bar.style();
  // Emplaced once and kept by reference: another emplace() for each property would discard the
  // ones set before.
  zuda::style::TextStyleRefinement& text = style.text.emplace();
  text.font_size = geometry::AbsoluteLength(geometry::Rems(1.125f));
  text.font_weight = zuda::font::FontWeight{500.0f};
  text.white_space = zuda::style::WhiteSpace::Nowrap;
  style.background = zuda::style::Background(gray.step(2));
  style.border_widths.bottom = geometry::AbsoluteLength(geometry::px(1));
  style.border_color = gray.step(7);
  style.size.height = geometry::Length(height);
  // Index 3 is the fourth step, the one section() uses for its top and bottom padding.
  const geometry::Pixels s4 = theme.space_scale().at(3);
  style.padding.left = style.padding.right = geometry::DefiniteLength(s4);
  return zuda::element::into_any_element(std::move(bar).shadow_xs());
}

}  // namespace lomira_ui::xsettings
