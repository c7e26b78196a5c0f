/*
 * Draws the "General" settings pane: a title bar above a scroll area with the appearance choice
 * and the two code theme choices. The constructor makes the selects and the scroll area once, as
 * entities that outlive a single render. Each render builds the surrounding rows and texts anew
 * from the current theme, places the same selects in them and hands the result to the scroll area.
 */
#include "lomira_ai_chat/settings/general_section.h"

#include <string_view>
#include <utility>

#include "lomira_ui/xsettings/layout.h"
#include "lomira_ui/xsettings/settings_title_bar.h"
#include "lomira_ui/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::settings {
namespace {

using xsystem::xtheme::ThemeMode;
using zuda::components::Div;

// A row whose first child sits at its right end.
Div select_row() {
  Div row;
  row.style().display = zuda::style::Display::Flex;
  row.style().flex_direction = zuda::style::FlexDirection::RowReverse;
  return row;
}

}  // namespace

// Both syntax theme selects work on the same state, so it is passed on intact for the light one
// and moved only for the dark one. Members are initialised in the order of their declaration, so
// the light select must stay declared before the dark one.
GeneralSection::GeneralSection(zuda::Entity<lomira_ui::xtheme::ThemeState> theme_state,
                               zuda::Entity<lomira_ui::xsyntax::SyntaxThemeState> syntax_theme_state, zuda::App& app,
                               geometry::Pixels title_bar_height)
    : theme_mode_select(lomira_ui::xtheme::theme_mode_select_entity(std::move(theme_state), app)),
      light_syntax_theme_select(lomira_ui::xsyntax::syntax_theme_select_entity(ThemeMode::Light, syntax_theme_state, app)),
      dark_syntax_theme_select(
          lomira_ui::xsyntax::syntax_theme_select_entity(ThemeMode::Dark, std::move(syntax_theme_state), app)),
      scroll_area(headless::scroll_area::scroll_area_entity(app)),
      title_bar_height(title_bar_height) {}

zuda::element::AnyElement GeneralSection::render(zuda::window::Window&, zuda::Context<GeneralSection>& cx) {
  using namespace lomira_ui::xsettings;
  const lomira_ui::xtheme::Theme& theme = cx.app().global<lomira_ui::xtheme::Theme>();

  Div appearance =
      subsection(theme)
          .child(subsection_name().child("Appearance"))
          .child(subsection_description(theme)
                     .child(subsection_description_text().child(
                         "Choose whether Lomira AI Chat\u2019s appearance should be light or dark, or follow your "
                         "system\u2019s settings."))
                     .child(select_row().child(theme_mode_select)));
  Div code_themes =
      subsection(theme)
          .child(subsection_name().child("Code Themes"))
          .child(subsection_description(theme)
                     .child(subsection_description_text().child("Choose Lomira AI Chat\u2019s code theme in light mode."))
                     .child(select_row().child(light_syntax_theme_select))
                     .child(subsection_description_text().child("Choose Lomira AI Chat\u2019s code theme in dark mode."))
                     .child(select_row().child(dark_syntax_theme_select)));
  // Takes over both subsections; their order here is their order on the page.
  Div list = section(theme).child(std::move(appearance)).child(std::move(code_themes));

  // The scroll area is kept between renders, so it is given its size and the new list each time. A
  // relative length of 1.0 is the full width or height of the parent. The lambda captures `list`
  // by reference and moves it out, so `list` must not be used after this call.
  scroll_area.update(cx, [&](headless::scroll_area::ScrollArea& area, auto&) {
    area.style().size.width = geometry::Length(geometry::relative(1.0f));
    area.style().size.height = geometry::Length(geometry::relative(1.0f));
    area.child_(std::move(list));
  });

  Div pane = settings_content()
                 .bg(theme.content_bg())
                 .child(SettingsTitleBar{.title = xstd::SharedString("General"), .height = title_bar_height})
                 .child(scroll_area);
  // Applied after the background is set, so that what `style` sets takes precedence.
  pane.style().refine(style);
  return zuda::element::into_any_element(std::move(pane));
}

}  // namespace lomira_ai_chat::settings
