#pragma once

// SyntaxThemeSelect: the chooser of the code theme of one mode (light or
// dark), a select over the application's SyntaxThemeState. Its trigger (a
// soft accent button with the id "Trigger", inside the root
// "SyntaxThemeSelect") shows the name of the mode's theme; the list offers
// every theme of the state, in its order, and checks the first one of that
// name (none when the name is not on offer, as an older configuration may
// hold). Choosing a theme puts a copy of it in the mode's slot and notifies
// the state, whose observer applies and saves it; a theme of the other mode
// than the one shown changes only what is saved.

#include <string_view>

#include "lomira_ui/components/select.h"
#include "lomira_ui/xsyntax/syntax_theme_state.h"
#include "xstd/shared_string.h"
#include "xsystem/xtheme/theme_mode.h"
#include "zuda/Forward.h"
#include "zuda/element/any_element.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"

namespace lomira_ui::xsyntax {

class SyntaxThemeSelect {
 public:
  static constexpr std::string_view type_name =
      "lomira_ui::xsyntax::syntax_theme_select::syntax_theme_select::SyntaxThemeSelect";

  SyntaxThemeSelect(zuda::Entity<SyntaxThemeState> state, xsystem::xtheme::ThemeMode theme_mode)
      : state_(std::move(state)), theme_mode_(theme_mode) {}

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::Context<SyntaxThemeSelect>& cx);

 private:
  zuda::Entity<SyntaxThemeState> state_;
  xsystem::xtheme::ThemeMode theme_mode_;
};

zuda::Entity<SyntaxThemeSelect> syntax_theme_select_entity(xsystem::xtheme::ThemeMode theme_mode,
                                                           zuda::Entity<SyntaxThemeState> state, zuda::App& app);

// The list's item for the theme `name`, whose id is that name: choosing it
// puts the first theme of that name on offer in the slot of `theme_mode`
// (nothing when none is) and notifies `state`.
components::SelectItem select_item(xsystem::xtheme::ThemeMode theme_mode, xstd::SharedString name,
                                   zuda::Entity<SyntaxThemeState> state);

}  // namespace lomira_ui::xsyntax
