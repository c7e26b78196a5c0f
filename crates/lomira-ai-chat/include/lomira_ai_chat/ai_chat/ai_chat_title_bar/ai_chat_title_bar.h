#pragma once

// AIChatTitleBar: the chat window's 48 px title bar with the window's
// commands. Everything is read from the two states at each render, so the
// buttons follow the window as it changes.
//
//   left    Sidebar, NewConversation, the title "Lomira AI Chat"
//   right   a conversation open:        CreateThread (disabled from three
//                                       threads on), DeleteConversation
//           the new-conversation page:  CreateConversationAndThreads
//           always:                     MessageBookmarkButton (disabled
//                                       without bookmarks, else it opens the
//                                       bookmarks drawer), ThemeMode, Settings
//
// Every button is a tab stop with tab index 0 and shows a tooltip.
//
// Main thread only.

#include <cstddef>
#include <string>
#include <string_view>

#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "zuda/Forward.h"
#include "zuda/element/any_element.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"

namespace lomira_ai_chat::ai_chat::ai_chat_title_bar {

struct AIChatTitleBar {
  static constexpr std::string_view type_name = "lomira_ai_chat::ai_chat::ai_chat_title_bar::ai_chat_title_bar::AIChatTitleBar";

  zuda::Entity<xai_chat::AIChatWindowState> state;
  zuda::Entity<chat_app::AppState> app_state;

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::Context<AIChatTitleBar>& cx);
};

// The new-conversation command (the NewConversation button, ctrl-n): the
// temporary conversations are deleted, the input goes back to its first
// shape, and the new-conversation page is shown.
void start_new_conversation(const zuda::Entity<xai_chat::AIChatWindowState>& state, zuda::App& app);

// The bookmark button's tooltip: "No bookmarked messages", "1 bookmarked
// message", "<n> bookmarked messages".
std::string bookmark_tooltip_text(std::size_t count);

}  // namespace lomira_ai_chat::ai_chat::ai_chat_title_bar
