#pragma once

// GeneralSection: the "General" page of the settings window. Under the
// page's title bar, in a scroll area, two subsections lay out three selects
// of the kit, each at the right end of its row:
//
//   Appearance    the application's appearance: light, dark or the system's
//   Code Themes   the code theme in light mode, then the one in dark mode
//
// The selects change the shared ThemeState and SyntaxThemeState; the
// application state's observers apply and save the choices.
//
// Main thread only.

#include <string_view>

#include "geometry/pixels.h"
#include "headless/scroll_area/scroll_area.h"
#include "lomira_ui/xsyntax/syntax_theme_select.h"
#include "lomira_ui/xsyntax/syntax_theme_state.h"
#include "lomira_ui/xtheme/theme_mode_select.h"
#include "lomira_ui/xtheme/theme_state.h"
#include "zuda/Forward.h"
#include "zuda/element/any_element.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/style/style.h"

namespace lomira_ai_chat::settings {

struct GeneralSection {
  static constexpr std::string_view type_name = "lomira_ai_chat::settings::general_section::GeneralSection";

  GeneralSection(zuda::Entity<lomira_ui::xtheme::ThemeState> theme_state,
                 zuda::Entity<lomira_ui::xsyntax::SyntaxThemeState> syntax_theme_state, zuda::App& app,
                 geometry::Pixels title_bar_height);

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::Context<GeneralSection>& cx);

  zuda::Entity<lomira_ui::xtheme::ThemeModeSelect> theme_mode_select;
  zuda::Entity<lomira_ui::xsyntax::SyntaxThemeSelect> light_syntax_theme_select;
  zuda::Entity<lomira_ui::xsyntax::SyntaxThemeSelect> dark_syntax_theme_select;
  zuda::Entity<headless::scroll_area::ScrollArea> scroll_area;
  // Applied last to the page's pane.
  zuda::style::StyleRefinement style;
  geometry::Pixels title_bar_height;
};

}  // namespace lomira_ai_chat::settings
