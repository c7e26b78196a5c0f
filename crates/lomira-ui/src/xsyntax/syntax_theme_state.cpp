/*
 * Creates the entity that holds the light and dark syntax themes, the mode and the themes on
 * offer. The arguments are moved in through an initializer that captures them by reference, so it
 * has to run before the factory returns.
 */
#include "lomira_ui/xsyntax/syntax_theme_state.h"

#include <utility>

#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/entity/context.h"

namespace lomira_ui::xsyntax {

zuda::Entity<SyntaxThemeState> syntax_theme_state_entity(syntax::SyntaxTheme light, syntax::SyntaxTheme dark,
                                                         xsystem::xtheme::ThemeMode mode,
                                                         std::vector<syntax::SyntaxTheme> syntax_themes,
                                                         zuda::App& app) {
  return app.new_entity<SyntaxThemeState>([&](zuda::Context<SyntaxThemeState>&) {
    return SyntaxThemeState(std::move(light), std::move(dark), mode, std::move(syntax_themes));
  });
}

}  // namespace lomira_ui::xsyntax
