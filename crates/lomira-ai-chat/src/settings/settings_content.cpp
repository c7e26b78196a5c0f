/*
 * Holds the sections of the settings window and shows the one that the current tab selects. All
 * the sections are created once, in the constructor, and render only picks among them, so
 * switching tabs does not build a section anew.
 */
#include "lomira_ai_chat/settings/settings_content.h"

#include <utility>

#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::settings {

// The content_tab entity is passed in, not created here, so another holder of it can switch the
// section. The AI providers and prompts sections get the same toaster, so their messages go to one
// place.
SettingsContent::SettingsContent(const chat_app::AppState& app_state, geometry::Pixels title_bar_height,
                                 zuda::Entity<SettingsContentTab> content_tab,
                                 zuda::Entity<lomira_ui::components::Toaster> toaster, zuda::window::Window& window,
                                 zuda::App& app)
    : general_section(app.new_entity<GeneralSection>([&](zuda::Context<GeneralSection>& cx) {
        return GeneralSection(app_state.theme_state_entity, app_state.syntax_theme_state_entity, cx.app(),
                              title_bar_height);
      })),
      ai_providers_section(lomira_ui::xsettings::ai_providers_section_entity(app_state.provider_vec_entity, toaster,
                                                                             title_bar_height, window, app)),
      prompts_section(
          prompts_section_entity(PromptLibrary{app_state.prompt_vec_entity, toaster}, title_bar_height, window, app)),
      content_tab(std::move(content_tab)),
      title_bar_height(title_bar_height) {}

zuda::element::AnyElement SettingsContent::render(zuda::window::Window&, zuda::Context<SettingsContent>& cx) {
  switch (content_tab.read(cx)) {
    case SettingsContentTab::General:
      return zuda::element::into_any_element(general_section);
    case SettingsContentTab::AIProviders:
      return zuda::element::into_any_element(ai_providers_section);
    case SettingsContentTab::Prompts:
      return zuda::element::into_any_element(prompts_section);
  }
  // A value that matches no case falls back to the general section. The switch has no default
  // label, which lets a compiler warn when a new tab lacks a case.
  return zuda::element::into_any_element(general_section);
}

}  // namespace lomira_ai_chat::settings
