#pragma once

// The settings window: at most one at a time, a sidebar of tabs ("General",
// "AI Providers", "Prompts") beside the section of the selected tab.
//
// new_settings_window opens it, 800 × 500 centred on the primary display
// every time (it keeps no bounds), on "General"; while one is open it only
// brings that one to the front, after the current update. The window
// records itself in the application state when its view is made and
// forgets itself there when it closes; nothing else is saved.
//
// The window follows the system's appearance: the theme's system mode
// takes the window's, the mode in effect is applied and the window redraws.
// The code themes' mode is the chat window's business.
//
// Main thread only.

#include <string_view>
#include <vector>

#include "geometry/pixels.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/settings/settings_content.h"
#include "lomira_ui/components/toast.h"
#include "lomira_ui/xsettings/settings_sidebar.h"
#include "zuda/Forward.h"
#include "zuda/element/any_element.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/subscription/subscription.h"

namespace lomira_ai_chat::settings {

// What one settings window shares between its views: the selected tab
// (General at first), its toaster, and the height of every title area.
struct SettingsWindowState {
  static constexpr std::string_view type_name =
      "lomira_ai_chat::settings::settings_window::settings_window_state::SettingsWindowState";
  static constexpr geometry::Pixels kTitleBarHeight{48.0f};

  zuda::Entity<SettingsContentTab> content_tab;
  zuda::Entity<lomira_ui::components::Toaster> toaster;
  geometry::Pixels title_bar_height = kTitleBarHeight;
};

// The version the sidebar shows under the tabs.
inline constexpr std::string_view kSettingsVersionText = "0.10.3";

struct SettingsWindow {
  static constexpr std::string_view type_name = "lomira_ai_chat::settings::settings_window::SettingsWindow";

  SettingsWindowState state;
  zuda::Entity<lomira_ui::xsettings::SettingsSidebar<SettingsContentTab>> sidebar;
  zuda::Entity<SettingsContent> content;
  // The appearance and close observers; they end with the view.
  std::vector<zuda::Subscription> subscriptions;

  // Records the window in the application state, makes its state, sidebar
  // and content, applies the window's appearance and starts the observers.
  static SettingsWindow create(zuda::Entity<chat_app::AppState> app_state, zuda::window::Window& window,
                               zuda::Context<SettingsWindow>& cx);

  // The sidebar and the content in a row filling the window, the toasts
  // above them.
  zuda::element::AnyElement render(zuda::window::Window& window, zuda::Context<SettingsWindow>& cx);
};

// Opens the settings window, or brings the open one to the front.
void new_settings_window(zuda::Entity<chat_app::AppState> app_state, zuda::App& app);

}  // namespace lomira_ai_chat::settings
