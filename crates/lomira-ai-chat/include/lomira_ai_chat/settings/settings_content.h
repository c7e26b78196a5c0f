#pragma once

// The settings window's content: one section per tab, the tab's section
// drawn beside the sidebar.
//
//   SettingsContentTab   0 "General", 1 "AI Providers", 2 "Prompts"; the
//                        text is the tab button's id and label
//   SettingsContent      the three sections, made once with the window,
//                        and the tab entity it shares with the sidebar
//
// Main thread only.

#include <array>
#include <cstdint>
#include <string_view>

#include <fmt/format.h>

#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/settings/general_section.h"
#include "lomira_ai_chat/settings/prompts_section.h"
#include "lomira_ui/xsettings/ai_providers_section.h"
#include "lomira_ui/components/toast.h"
#include "geometry/pixels.h"
#include "xstd/type_id.h"
#include "zuda/Forward.h"
#include "zuda/element/any_element.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"

namespace lomira_ai_chat::settings {

enum class SettingsContentTab : std::uint8_t { General = 0, AIProviders = 1, Prompts = 2 };

// Every tab, in the order the sidebar lists them.
inline constexpr std::array kSettingsContentTabs{SettingsContentTab::General, SettingsContentTab::AIProviders,
                                                 SettingsContentTab::Prompts};

constexpr std::string_view display_text(SettingsContentTab tab) {
  switch (tab) {
    case SettingsContentTab::General: return "General";
    case SettingsContentTab::AIProviders: return "AI Providers";
    case SettingsContentTab::Prompts: return "Prompts";
  }
  return "General";
}

struct SettingsContent {
  static constexpr std::string_view type_name = "lomira_ai_chat::settings::settings_content::SettingsContent";

  // The sections over what the application state shares; the AI providers
  // and prompts pages report failures in `toaster`.
  SettingsContent(const chat_app::AppState& app_state, geometry::Pixels title_bar_height,
                  zuda::Entity<SettingsContentTab> content_tab, zuda::Entity<lomira_ui::components::Toaster> toaster,
                  zuda::window::Window& window, zuda::App& app);

  // The section of the current tab.
  zuda::element::AnyElement render(zuda::window::Window& window, zuda::Context<SettingsContent>& cx);

  zuda::Entity<GeneralSection> general_section;
  zuda::Entity<lomira_ui::xsettings::AIProvidersSection> ai_providers_section;
  zuda::Entity<PromptsSection> prompts_section;
  // Shared with the sidebar.
  zuda::Entity<SettingsContentTab> content_tab;
  geometry::Pixels title_bar_height;
};

}  // namespace lomira_ai_chat::settings

template <>
struct xstd::TypeName<lomira_ai_chat::settings::SettingsContentTab> {
  static constexpr std::string_view value = "lomira_ai_chat::settings::settings_content::SettingsContentTab";
};

template <>
struct fmt::formatter<lomira_ai_chat::settings::SettingsContentTab> : fmt::formatter<std::string_view> {
  auto format(lomira_ai_chat::settings::SettingsContentTab tab, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(lomira_ai_chat::settings::display_text(tab), ctx);
  }
};
