#pragma once

// AIChatSidebar: the chat window's left panel, a search field above a
// scrolling column of the stored conversations (conversation_preview_button.h).
//
// The sidebar keeps its own copy of the list it shows
// (compute_conversation_previews.h), computed again - never per frame - when
// the window state's preview list is notified (loaded, starred, renamed,
// deleted) or the search text changes. The list is empty until the first of
// these. The search text stays while the window lives.
//
// The list draws only the entries in view (a uniform list: every entry is
// one line high), so a thousand stored conversations cost a frame what a
// screenful does; its scrollbar shows while the pointer moves or the wheel
// turns over it.
//
// A click on an entry opens its conversation:
//   - the open conversation's own entry: nothing more than a debug line;
//   - another: the temporary conversations are deleted but the one opened
//     (which stays temporary, and goes when the user leaves it), the input
//     takes the open-conversation shape at once (no slide), the
//     conversation loads on the runtime, and only once it has loaded does
//     the window show it; a failed load is logged and the window keeps what
//     it showed.
//
// Main thread only.

#include <cstdint>
#include <string_view>
#include <vector>

#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ai_chat/xmodels/conversation_preview.h"
#include "lomira_ui/components/text_input.h"
#include "zuda/Forward.h"
#include "zuda/components/scroll_handle.h"
#include "zuda/components/scrollbar.h"
#include "zuda/element/any_element.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/subscription/subscription.h"

namespace lomira_ai_chat::ai_chat::ai_chat_sidebar {

struct AIChatSidebar {
  static constexpr std::string_view type_name = "lomira_ai_chat::ai_chat::ai_chat_sidebar::ai_chat_sidebar::AIChatSidebar";

  // The entries shown, in display order.
  std::vector<xmodels::ConversationPreview> conversation_previews;
  // The preview list's observer, then the search field's.
  std::vector<zuda::Subscription> subscriptions;
  zuda::Entity<lomira_ui::components::TextField> search_text_field;
  zuda::components::UniformListScrollHandle list_scroll_handle;
  zuda::components::ScrollbarState list_scrollbar;
  zuda::Entity<xai_chat::AIChatWindowState> state;
  zuda::Entity<chat_app::AppState> app_state;

  static AIChatSidebar new_(zuda::Entity<xai_chat::AIChatWindowState> state, zuda::Entity<chat_app::AppState> app_state,
                            zuda::window::Window& window, zuda::Context<AIChatSidebar>& cx);

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::Context<AIChatSidebar>& cx);
};

// What a click on the entry of conversation `conversation_id` does (above).
void open_conversation(std::int64_t conversation_id, const zuda::Entity<xai_chat::AIChatWindowState>& state,
                       zuda::App& app);

}  // namespace lomira_ai_chat::ai_chat::ai_chat_sidebar
