#pragma once

// A chat window's state as the chat window makes it: inside a new window
// of the test platform, whose root view holds the state until the window
// closes (it draws nothing).
//
//   ChatApp f;
//   auto state = open_chat_window(f).state;
//   auto state = open_chat_window(f, app_state.read(app).app_config_state_entity).state;
//
// Without a configuration entity the window gets one with nothing set.

#include <optional>
#include <utility>

#include "lomira_ai_chat/chat_app/app_config_state.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "xruntime/testing/loop_app.h"
#include "xruntime/testing/settling_app.h"
#include "zuda/app/weak_app.h"
#include "zuda/entity/entity.h"
#include "zuda/windowing/window_id.h"

namespace lomira_ai_chat::testing {

struct ChatWindow {
  zuda::windowing::AnyWindowHandle handle;
  zuda::Entity<xai_chat::AIChatWindowState> state;
};

ChatWindow open_chat_window(zuda::app::AppCell& cell,
                            std::optional<zuda::Entity<chat_app::AppConfigState>> config = std::nullopt);

inline ChatWindow open_chat_window(xruntime::testing::LoopApp& f,
                                   std::optional<zuda::Entity<chat_app::AppConfigState>> config = std::nullopt) {
  return open_chat_window(*f.cell, std::move(config));
}
inline ChatWindow open_chat_window(xruntime::testing::SettlingApp& f,
                                   std::optional<zuda::Entity<chat_app::AppConfigState>> config = std::nullopt) {
  return open_chat_window(*f.cell, std::move(config));
}

}  // namespace lomira_ai_chat::testing
