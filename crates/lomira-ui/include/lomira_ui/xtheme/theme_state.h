#pragma once

// ThemeState: whether the interface is drawn light or dark, an application
// entity. It keeps the user's choice (light, dark or follow the system), the
// system's appearance as a window last reported it, and the mode in effect
// resolved from the two.
//
// Who changes it, and what follows:
// - a window reports its appearance: set_system_theme_mode_, then
//   change_theme_mode (no notification);
// - the appearance select: set_app_theme_mode_, change_theme_mode, notify;
// - the title bar's light/dark button: change_binary_app_theme_mode, which
//   notifies itself.
// change_theme_mode pushes the resolved mode into the theme globals and has
// every window redrawn; it never notifies the state: whoever observes the
// state (the application, which saves the choice) hears only of choices.

#include <string_view>

#include "xsystem/xtheme/theme_mode.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"

namespace lomira_ui::xtheme {

class ThemeState {
 public:
  static constexpr std::string_view type_name = "lomira_ui::xtheme::theme_state::ThemeState";

  xsystem::xtheme::SystemThemeMode system_theme_mode() const { return system_theme_mode_; }
  xsystem::xtheme::AppThemeMode app_theme_mode() const { return app_theme_mode_; }
  xsystem::xtheme::ThemeMode theme_mode() const { return theme_mode_; }

  // A window's appearance, as it reported it: stored only.
  ThemeState& set_system_theme_mode_(xsystem::xtheme::SystemThemeMode mode) {
    system_theme_mode_ = mode;
    return *this;
  }
  // Stores the user's choice only: nothing is resolved or notified.
  ThemeState& set_app_theme_mode_(xsystem::xtheme::AppThemeMode mode) {
    app_theme_mode_ = mode;
    return *this;
  }

  // The mode in effect for a choice and the system's appearance.
  static constexpr xsystem::xtheme::ThemeMode resolve(xsystem::xtheme::AppThemeMode app,
                                                      xsystem::xtheme::SystemThemeMode system) {
    switch (app) {
      case xsystem::xtheme::AppThemeMode::Light: return xsystem::xtheme::ThemeMode::Light;
      case xsystem::xtheme::AppThemeMode::Dark: return xsystem::xtheme::ThemeMode::Dark;
      case xsystem::xtheme::AppThemeMode::System: break;
    }
    return xsystem::xtheme::theme_mode(system);
  }

  // The choice of the light/dark button: the opposite of what is shown,
  // never System.
  static constexpr xsystem::xtheme::AppThemeMode binary_toggle(xsystem::xtheme::AppThemeMode app,
                                                               xsystem::xtheme::SystemThemeMode system) {
    return resolve(app, system) == xsystem::xtheme::ThemeMode::Dark ? xsystem::xtheme::AppThemeMode::Light
                                                                     : xsystem::xtheme::AppThemeMode::Dark;
  }

  // Resolves the mode, logs it, sets it on the kit theme's radix theme,
  // overwrites the radix Theme global with a copy of that, and has every
  // window redrawn at the next flush. The quillet theme is left as it is.
  // Stops the program when either theme global is missing.
  void change_theme_mode(zuda::App& app);

  // The light/dark button: the opposite of the mode shown becomes the
  // choice; then change_theme_mode and a notification of the state.
  void change_binary_app_theme_mode(zuda::Context<ThemeState>& cx);

 private:
  xsystem::xtheme::SystemThemeMode system_theme_mode_ = xsystem::xtheme::SystemThemeMode::Light;
  xsystem::xtheme::ThemeMode theme_mode_ = xsystem::xtheme::ThemeMode::Light;
  xsystem::xtheme::AppThemeMode app_theme_mode_ = xsystem::xtheme::AppThemeMode::System;
};

// A new ThemeState: System chosen, light in effect until a window reports.
zuda::Entity<ThemeState> theme_state_entity(zuda::App& app);

}  // namespace lomira_ui::xtheme
