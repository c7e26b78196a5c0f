/*
 * Checks that a SyntaxThemeState holds one theme for each mode and that its current theme is the
 * slot the mode points at, so a write to the other slot shows only once the mode changes.
 */
#include <gtest/gtest.h>

#include "lomira_ui/xsyntax/syntax_theme_state.h"

namespace lomira_ui::xsyntax {
namespace {

using xsystem::xtheme::ThemeMode;

syntax::SyntaxTheme named(std::string_view name) { return syntax::SyntaxTheme{.name = xstd::SharedString(name), .theme_mode = std::nullopt, .styles = {}}; }

TEST(SyntaxThemeState, TheModePicksTheSlotAndASlotChangesAlone) {
  SyntaxThemeState state(named("Day"), named("Night"), ThemeMode::Light, {named("Day"), named("Night"), named("Dusk")});
  EXPECT_EQ(state.syntax_theme().name, "Day");
  state.set_syntax_theme_from_theme_mode_(ThemeMode::Dark, named("Dusk"));
  EXPECT_EQ(state.syntax_theme().name, "Day") << "the dark slot is not in use";
  EXPECT_EQ(state.syntax_theme_from_theme_mode(ThemeMode::Dark).name, "Dusk");
  state.set_theme_mode_(ThemeMode::Dark);
  EXPECT_EQ(state.syntax_theme().name, "Dusk");
  EXPECT_EQ(state.syntax_theme_from_theme_mode(ThemeMode::Light).name, "Day");
  // Replacing the dark slot leaves the list of offered themes at its three entries.
  EXPECT_EQ(state.syntax_themes().size(), 3u);
}

}  // namespace
}  // namespace lomira_ui::xsyntax
