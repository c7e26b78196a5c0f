#pragma once

// The two views of a message in a thread's lane, built afresh for every
// frame that draws the message; only their rich text lives on (in the
// lane's cache of views, thread_section.h).
//
//   UserMessage       a tinted bubble at the right, at most 70 % of the
//                     lane wide; its actions appear while the pointer is
//                     over the message ("UserMessage" group) and keep their
//                     space while hidden, so hovering moves nothing.
//   AssistantMessage  the reply across the whole lane; spinning dots while
//                     its reply is awaited; its actions always shown.
//
// Each render first brings the rich text up to the message's Markdown
// (content_md, the empty text without content): an unchanged text parses
// nothing, a reply that grew converts only its new end (RichText::set_text_).
// Main thread only.

#include <string_view>

#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ai_chat/xmodels/message.h"
#include "lomira_ui/rich_text/rich_text.h"
#include "zuda/element/any_element.h"
#include "zuda/entity/entity.h"
#include "zuda/style/style.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat::messages_section {

// What both views are given: the message as it is now, its rich text, and
// what the actions row acts on.
struct MessageView {
  xmodels::Message message;
  zuda::Entity<lomira_ui::rich_text::RichText> rich_text;
  zuda::Entity<xai_chat::AIChatWindowState> chat_window_state;
  zuda::Entity<chat_app::AppState> app_state;
  // Applied after the view's own style.
  zuda::style::StyleRefinement style{};
};

struct UserMessage {
  static constexpr std::string_view type_name = "lomira_ai_chat::ai_chat::messages_section::user_message::UserMessage";

  MessageView view;

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::App& app) &&;
};

struct AssistantMessage {
  static constexpr std::string_view type_name =
      "lomira_ai_chat::ai_chat::messages_section::assistant_message::AssistantMessage";

  MessageView view;

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::App& app) &&;
};

}  // namespace lomira_ai_chat::ai_chat::messages_section
