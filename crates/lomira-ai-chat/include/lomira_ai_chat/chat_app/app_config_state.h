#pragma once

// AppConfigState: the settings that outlive a run, as the application holds
// them in memory; the configuration file (app_config_state_json.h) is its
// image, written whole after every change. Every field is optional: absent
// means not chosen yet, and whoever reads it uses its own default. API keys
// are never here: they live in the credential store.

#include <optional>
#include <string_view>

#include "xstd/shared_string.h"
#include "xsystem/xtheme/theme_mode.h"
#include "zuda/display/display_id.h"
#include "zuda/windowing/window_bounds.h"

namespace lomira_ai_chat::chat_app {

// The application's identifier: its configuration folder, and the name the
// window system groups its windows under (and desktop entries match).
inline constexpr std::string_view kAppId = "lomira-ai-chat";

struct AppConfigState {
  static constexpr std::string_view type_name = "lomira_ai_chat::app_state::app_config::AppConfigState";

  // Where the chat window last was.
  std::optional<zuda::display::DisplayId> ai_chat_window_display_id = {};
  std::optional<zuda::windowing::WindowBounds> ai_chat_window_bounds = {};
  // Logical pixels.
  std::optional<float> ai_chat_sidebar_width = {};
  // Kept for the settings window; nothing reads or sets them, and a value
  // read is written back unchanged.
  std::optional<zuda::windowing::WindowBounds> settings_window_bounds = {};
  std::optional<zuda::display::DisplayId> settings_window_display_id = {};
  std::optional<xsystem::xtheme::AppThemeMode> app_theme_mode = {};
  // SyntaxTheme names.
  std::optional<xstd::SharedString> light_syntax_theme_name = {};
  std::optional<xstd::SharedString> dark_syntax_theme_name = {};
  // Bases of the two local servers.
  std::optional<xstd::SharedString> ollama_api_base = {};
  std::optional<xstd::SharedString> lm_studio_api_base = {};
};

}  // namespace lomira_ai_chat::chat_app
