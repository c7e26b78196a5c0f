/*
 * Draws a select for the application's theme mode: the trigger shows the stored choice, and the
 * popup offers one row for each entry of kModes. Both read the shared ThemeState, and a picked row
 * goes through choose, which stores the mode, applies it and notifies. Rows are marked by
 * position, which ties the order of kModes to the values of the enum.
 */
#include "lomira_ui/xtheme/theme_mode_select.h"

#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "headless/button/button_state.h"
#include "lomira_ui/components/select.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/window/window.h"

namespace lomira_ui::xtheme {
namespace {

using xsystem::xtheme::AppThemeMode;

// The order of the rows. mode_list uses the current mode's enum value as the row index, so each
// mode has to stand at the position equal to its value.
constexpr std::array kModes{AppThemeMode::Light, AppThemeMode::Dark, AppThemeMode::System};

// The choice, resolved and applied, then told to the state's observers.
void choose(const zuda::Entity<ThemeState>& theme_state, AppThemeMode mode, zuda::App& app) {
  theme_state.update(app, [&](ThemeState& state, zuda::Context<ThemeState>& cx) {
    // The choice is stored first because change_theme_mode resolves the mode from it; the other
    // way round, the previous choice would be applied.
    state.set_app_theme_mode_(mode);
    state.change_theme_mode(cx.app());
    // change_theme_mode refreshes the windows but does not notify the entity's observers, so that
    // is done here.
    cx.notify();
  });
}

zuda::Entity<components::SelectContent<components::SelectItem>> mode_list(zuda::Entity<ThemeState> theme_state,
                                                                           zuda::App& app) {
  // The mode is copied out before app is needed for creating and updating the list.
  const AppThemeMode current = theme_state.read(app).app_theme_mode();
  auto list = components::select_content_entity<components::SelectItem>(app);
  list.update(app, [&](components::SelectContent<components::SelectItem>& content, auto&) {
    {
      // This borrow ends with its block, before add_select_item_ works on the same content.
      auto state = content.state()->borrow_mut();
      state->selected_ix = static_cast<std::size_t>(current);
      state->variant = headless::select::SelectVariant{2};
      state->color_variant = 0;
    }
    for (const AppThemeMode mode : kModes) {
      const xstd::SharedString label(xsystem::xtheme::display_text(mode));
      content.add_select_item_(
          components::select_item_stateful(label)
              .on_children([label](zuda::window::Window&, zuda::App&) {
                std::vector<zuda::element::AnyElement> children;
                children.push_back(zuda::element::into_any_element(label));
                return children;
              })
              .on_perform([theme_state, mode](zuda::window::Window&, zuda::App& app) {
                choose(theme_state, mode, app);
              }));
    }
  });
  return list;
}

}  // namespace

zuda::element::AnyElement ThemeModeSelect::render(zuda::window::Window&, zuda::Context<ThemeModeSelect>& cx) {
  // The trigger shows the choice and not the mode it resolves to: with System chosen it carries
  // System's text, whether the windows are drawn light or dark.
  const AppThemeMode current = theme_state_.read(cx).app_theme_mode();
  components::SelectTrigger trigger = components::select_trigger_stateful(xstd::SharedString("SelectTrigger"))
                                          .set_button_variant(headless::button::ButtonVariant::Tinted)
                                          .set_color_variant(0)
                                          .child(xstd::SharedString(xsystem::xtheme::display_text(current)));
  return zuda::element::into_any_element(
      components::select_root("ThemeModeSelect")
          .set_popper_trigger(std::move(trigger))
          .on_popper_content([theme_state = theme_state_](zuda::window::Window&, zuda::App& app) {
            return std::optional(mode_list(theme_state, app));
          }));
}

zuda::Entity<ThemeModeSelect> theme_mode_select_entity(zuda::Entity<ThemeState> theme_state, zuda::App& app) {
  // The initializer moves from the theme_state parameter through a reference, so it has to run
  // before this function returns.
  return app.new_entity<ThemeModeSelect>(
      [&](zuda::Context<ThemeModeSelect>&) { return ThemeModeSelect(std::move(theme_state)); });
}

}  // namespace lomira_ui::xtheme
