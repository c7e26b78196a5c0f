#pragma once

// SyntaxThemeState: the code themes the user chose, an application entity.
// It holds one theme for light appearance and one for dark (copies, not
// references into the list), the themes the selects offer, and the mode that
// picks the slot in use. Themes are told apart by their name, byte for byte.
//
// The application's observer applies the current slot to the highlighter and
// saves both names whenever the state is notified; the setters here never
// notify.

#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "syntax/syntax_theme.h"
#include "xsystem/xtheme/theme_mode.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"

namespace lomira_ui::xsyntax {

class SyntaxThemeState {
 public:
  static constexpr std::string_view type_name = "lomira_ui::xsyntax::syntax_theme_state::SyntaxThemeState";

  SyntaxThemeState(syntax::SyntaxTheme light, syntax::SyntaxTheme dark, xsystem::xtheme::ThemeMode mode,
                   std::vector<syntax::SyntaxTheme> syntax_themes)
      : light_syntax_theme_(std::move(light)),
        dark_syntax_theme_(std::move(dark)),
        syntax_themes_(std::move(syntax_themes)),
        theme_mode_(mode) {}

  xsystem::xtheme::ThemeMode theme_mode() const { return theme_mode_; }
  SyntaxThemeState& set_theme_mode_(xsystem::xtheme::ThemeMode mode) {
    theme_mode_ = mode;
    return *this;
  }

  // The slot in use.
  const syntax::SyntaxTheme& syntax_theme() const { return syntax_theme_from_theme_mode(theme_mode_); }
  const syntax::SyntaxTheme& syntax_theme_from_theme_mode(xsystem::xtheme::ThemeMode mode) const {
    return mode == xsystem::xtheme::ThemeMode::Dark ? dark_syntax_theme_ : light_syntax_theme_;
  }
  // Replaces the slot of `mode` with a copy of `theme`.
  SyntaxThemeState& set_syntax_theme_from_theme_mode_(xsystem::xtheme::ThemeMode mode, syntax::SyntaxTheme theme) {
    (mode == xsystem::xtheme::ThemeMode::Dark ? dark_syntax_theme_ : light_syntax_theme_) = std::move(theme);
    return *this;
  }

  // The themes offered, in offering order.
  std::span<const syntax::SyntaxTheme> syntax_themes() const { return syntax_themes_; }

 private:
  syntax::SyntaxTheme light_syntax_theme_;
  syntax::SyntaxTheme dark_syntax_theme_;
  std::vector<syntax::SyntaxTheme> syntax_themes_;
  xsystem::xtheme::ThemeMode theme_mode_;
};

zuda::Entity<SyntaxThemeState> syntax_theme_state_entity(syntax::SyntaxTheme light, syntax::SyntaxTheme dark,
                                                         xsystem::xtheme::ThemeMode mode,
                                                         std::vector<syntax::SyntaxTheme> syntax_themes,
                                                         zuda::App& app);

}  // namespace lomira_ui::xsyntax
