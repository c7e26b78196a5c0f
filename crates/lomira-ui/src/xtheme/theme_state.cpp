#include "lomira_ui/xtheme/theme_state.h"

#include "lomira_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "xlog/xlog.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/entity/context.h"

namespace lomira_ui::xtheme {
namespace {

constexpr std::string_view kThemeStateLogTarget = "lomira_ui::xtheme::theme_state";

}  // namespace

void ThemeState::change_theme_mode(zuda::App& app) {
  theme_mode_ = resolve(app_theme_mode_, system_theme_mode_);
  XLOG_DEBUG_T(kThemeStateLogTarget, "change_theme_mode, theme_mode={}", theme_mode_);
  app.global_mut<Theme>().set_theme_mode_(theme_mode_);
  // The radix skins read their own global: it follows the kit theme's copy.
  radix_themes::xtheme::Theme radix = app.global<Theme>().radix_theme();
  app.global_mut<radix_themes::xtheme::Theme>() = std::move(radix);
  // Windows that read nothing of the state must redraw in the new colours too.
  app.defer([](zuda::AppManager& manager) { manager.app().refresh(); });
}

void ThemeState::change_binary_app_theme_mode(zuda::Context<ThemeState>& cx) {
  app_theme_mode_ = binary_toggle(app_theme_mode_, system_theme_mode_);
  XLOG_DEBUG_T(kThemeStateLogTarget, "change_binary_app_theme_mode, app_theme_mode={}", app_theme_mode_);
  change_theme_mode(cx.app());
  cx.notify();
}

zuda::Entity<ThemeState> theme_state_entity(zuda::App& app) {
  return app.new_entity<ThemeState>([](zuda::Context<ThemeState>&) { return ThemeState(); });
}

}  // namespace lomira_ui::xtheme
