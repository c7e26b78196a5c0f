#pragma once

// A message in a thread's lane: its view entity, MessageView, which the
// lane keeps per message (thread_section.h) and draws as a cached view, and
// the two components that view draws the message with:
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
//
// MessageView renders from its message entity, which it observes: a
// streamed piece, an edit, a bookmark or the end of a reply notify the
// message, and so this view alone; while nothing it draws changes, the lane
// replays its last frame's output. Main thread only.

#include <string_view>

#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ai_chat/xmodels/message.h"
#include "lomira_ui/rich_text/rich_text.h"
#include "zuda/element/any_element.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/style/style.h"
#include "zuda/subscription/subscription.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat::messages_section {

// What both components are given: the message as it is now, its rich
// text, and what the actions row acts on.
struct MessageParts {
  xmodels::Message message;
  zuda::Entity<lomira_ui::rich_text::RichText> rich_text;
  zuda::Entity<xai_chat::AIChatWindowState> chat_window_state;
  zuda::Entity<chat_app::AppState> app_state;
  // Applied after the view's own style.
  zuda::style::StyleRefinement style{};
};

struct UserMessage {
  static constexpr std::string_view type_name = "lomira_ai_chat::ai_chat::messages_section::user_message::UserMessage";

  MessageParts view;

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::App& app) &&;
};

struct AssistantMessage {
  static constexpr std::string_view type_name =
      "lomira_ai_chat::ai_chat::messages_section::assistant_message::AssistantMessage";

  MessageParts view;

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::App& app) &&;
};

class MessageView {
 public:
  static constexpr std::string_view type_name =
      "lomira_ai_chat::ai_chat::messages_section::message_view::MessageView";

  // Draws `message` with `rich_text`, a rich text view kept with the
  // message (it may come from an earlier view of the same message).
  MessageView(zuda::Entity<xmodels::Message> message, zuda::Entity<lomira_ui::rich_text::RichText> rich_text,
              zuda::Entity<xai_chat::AIChatWindowState> chat_window_state, zuda::Entity<chat_app::AppState> app_state,
              zuda::Context<MessageView>& cx);

  const zuda::Entity<xmodels::Message>& message() const { return message_; }
  const zuda::Entity<lomira_ui::rich_text::RichText>& rich_text() const { return rich_text_; }

  // The user or the assistant component by the message's role, the full
  // width of the lane.
  zuda::element::AnyElement render(zuda::window::Window& window, zuda::Context<MessageView>& cx);

 private:
  zuda::Entity<xmodels::Message> message_;
  zuda::Entity<lomira_ui::rich_text::RichText> rich_text_;
  zuda::Entity<xai_chat::AIChatWindowState> chat_window_state_;
  zuda::Entity<chat_app::AppState> app_state_;
  zuda::Subscription message_changes_;
};

}  // namespace lomira_ai_chat::ai_chat::messages_section
