#include "lomira_ai_chat/settings/settings_content.h"

#include <utility>

#include "lomira_ui/xsettings/layout.h"
#include "lomira_ui/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::settings {

SettingsContent::SettingsContent(const chat_app::AppState& app_state, geometry::Pixels title_bar_height,
                                 zuda::Entity<SettingsContentTab> content_tab,
                                 zuda::Entity<lomira_ui::components::Toaster>, zuda::window::Window&, zuda::App& app)
    : general_section(app.new_entity<GeneralSection>([&](zuda::Context<GeneralSection>& cx) {
        return GeneralSection(app_state.theme_state_entity, app_state.syntax_theme_state_entity, cx.app(),
                              title_bar_height);
      })),
      content_tab(std::move(content_tab)),
      title_bar_height(title_bar_height) {}

zuda::element::AnyElement SettingsContent::render(zuda::window::Window&, zuda::Context<SettingsContent>& cx) {
  switch (content_tab.read(cx)) {
    case SettingsContentTab::General:
      return zuda::element::into_any_element(general_section);
    case SettingsContentTab::AIProviders:
    case SettingsContentTab::Prompts:
      break;
  }
  // Not there yet: the page's pane alone.
  const lomira_ui::xtheme::Theme& theme = cx.app().global<lomira_ui::xtheme::Theme>();
  return zuda::element::into_any_element(lomira_ui::xsettings::settings_content().bg(theme.content_bg()));
}

}  // namespace lomira_ai_chat::settings
