#pragma once

// ThemeModeSelect: the appearance chooser of the settings window, a select
// over the application's ThemeState. Its trigger (a soft accent button with
// the id "SelectTrigger", inside the root "ThemeModeSelect") shows the
// choice: "Light", "Dark" or "System"; the list offers the three in that
// order, the current one checked. Choosing an item, the current one too,
// makes it the choice, applies the mode it resolves to (every window
// redraws) and notifies the ThemeState, whose observer saves it.
//
// Each opening builds a new list; the previous one goes once nothing holds it.

#include <string_view>

#include "lomira_ui/xtheme/theme_state.h"
#include "zuda/Forward.h"
#include "zuda/element/any_element.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"

namespace lomira_ui::xtheme {

class ThemeModeSelect {
 public:
  static constexpr std::string_view type_name = "lomira_ui::xtheme::theme_mode_select::ThemeModeSelect";

  explicit ThemeModeSelect(zuda::Entity<ThemeState> theme_state) : theme_state_(std::move(theme_state)) {}

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::Context<ThemeModeSelect>& cx);

 private:
  zuda::Entity<ThemeState> theme_state_;
};

zuda::Entity<ThemeModeSelect> theme_mode_select_entity(zuda::Entity<ThemeState> theme_state, zuda::App& app);

}  // namespace lomira_ui::xtheme
