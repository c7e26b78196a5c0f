#pragma once

// The JSON form of AppConfigState, the content of "app_config.json": one
// compact object with all ten keys in declaration order, null for an absent
// value; numbers in their shortest 32-bit form ("300.0"), a width that is not
// finite as null; window bounds with "type" first:
//
//   {"ai_chat_window_display_id":1,"ai_chat_window_bounds":{"type":"windowed",
//    "origin":{"x":270.0,"y":162.0},"size":{"width":900.0,"height":576.0}},
//    "ai_chat_sidebar_width":null,...,"app_theme_mode":"SYSTEM",...}
//
// Reading is strict, so a damaged file is rejected whole rather than read in
// part: a repeated key, a wrong word ("dark" for "DARK"), a bounds object
// missing a member, a wrong type or text after the object fails. Keys it does
// not know are skipped (and dropped by the next write).

#include "lomira_ai_chat/chat_app/app_config_state.h"
#include "xstd/json/schema.h"
#include "xstd/shared_string_json.h"
#include "xsystem/xtheme/theme_mode_json.h"
#include "zuda/display/display_id_json.h"
#include "zuda/windowing/window_bounds_json.h"

namespace lomira_ai_chat::chat_app {

constexpr auto json_schema(std::type_identity<AppConfigState>) {
  using xstd::json::member;
  using S = AppConfigState;
  return xstd::json::record(
      member("ai_chat_window_display_id", &S::ai_chat_window_display_id).null_when_absent(),
      member("ai_chat_window_bounds", &S::ai_chat_window_bounds).null_when_absent(),
      member("ai_chat_sidebar_width", &S::ai_chat_sidebar_width).null_when_absent(),
      member("settings_window_bounds", &S::settings_window_bounds).null_when_absent(),
      member("settings_window_display_id", &S::settings_window_display_id).null_when_absent(),
      member("app_theme_mode", &S::app_theme_mode).null_when_absent(),
      member("light_syntax_theme_name", &S::light_syntax_theme_name).null_when_absent(),
      member("dark_syntax_theme_name", &S::dark_syntax_theme_name).null_when_absent(),
      member("ollama_api_base", &S::ollama_api_base).null_when_absent(),
      member("lm_studio_api_base", &S::lm_studio_api_base).null_when_absent());
}

}  // namespace lomira_ai_chat::chat_app
