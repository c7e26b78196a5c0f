#include "lomira_ai_chat/testing/chat_window.h"

#include <string_view>
#include <utility>

#include "xlog/fatal.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/element/empty.h"
#include "zuda/window/window_builder.h"

namespace lomira_ai_chat::testing {
namespace {

// What the chat window keeps of its state here: the state alone.
struct StateHolder {
  static constexpr std::string_view type_name = "lomira_ai_chat::testing::StateHolder";
  zuda::Entity<xai_chat::AIChatWindowState> state;

  zuda::element::Empty render(zuda::Window&, zuda::Context<StateHolder>&) { return {}; }
};

}  // namespace

ChatWindow open_chat_window(zuda::app::AppCell& cell, std::optional<zuda::Entity<chat_app::AppConfigState>> config) {
  std::optional<zuda::Entity<xai_chat::AIChatWindowState>> made;
  // Opened inside an update, so the state's observers are in place once
  // its flush is over.
  auto opened = cell.borrow_mut()->update_app([&](zuda::AppManager& manager) {
    return manager.new_window(zuda::window::window_builder([&](zuda::Window& window, zuda::App& app) {
      if (!config) config = app.new_entity<chat_app::AppConfigState>([](auto&) { return chat_app::AppConfigState{}; });
      made = xai_chat::new_window_state(*config, window, app);
      return StateHolder{*made};
    }));
  });
  if (!opened || !made) xlog::fatal("the chat window's test window did not open");
  return ChatWindow{.handle = *opened, .state = std::move(*made)};
}

}  // namespace lomira_ai_chat::testing
