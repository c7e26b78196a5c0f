/*
 * Draws one chat message: the user's as a bubble on the right, a reply as a full-width column,
 * each with its text and a row of actions. MessageView holds the entities and is notified when the
 * message changes; at each render it gathers them into MessageParts and passes these to
 * UserMessage or AssistantMessage according to the role. Both first copy the message's content
 * into the shared rich text entity and then place that entity in their boxes, so the copy has to
 * come before the drawing.
 */
#include "lomira_ai_chat/ai_chat/messages_section/message_views.h"

#include <optional>
#include <utility>

#include "headless/async_dots/async_dots.h"
#include "lomira_ai_chat/ai_chat/messages_section/actions_section/actions_section.h"
#include "lomira_ai_chat/xai_chat/content/content_md.h"
#include "lomira_ai_chat/xai_chat/conversation_lists.h"
#include "lomira_ui/xtheme/theme.h"
#include "xlog/xlog.h"
#include "xstd/truncate.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/element/into_element.h"

namespace lomira_ai_chat::ai_chat::messages_section {

namespace {

using lomira_ui::rich_text::RichText;
using zuda::components::Div;
using zuda::components::div;
using zuda::style::StyleRefinement;

constexpr std::string_view kUserTarget = "lomira_ai_chat::ai_chat::messages_section::user_message";
constexpr std::string_view kAssistantTarget = "lomira_ai_chat::ai_chat::messages_section::assistant_message";

geometry::DefiniteLength pixels(geometry::Pixels length) {
  return geometry::DefiniteLength(geometry::AbsoluteLength(length));
}

// Sets both together, since a direction has an effect only in a flex box.
void set_flex(StyleRefinement& style, xlayout::FlexDirection direction) {
  style.display = xlayout::Display::Flex;
  style.flex_direction = direction;
}

// The message's Markdown, none without content; the rich text shows it (or
// the empty text) from now on.
std::optional<xstd::SharedString> refresh_content(const MessageParts& view, zuda::App& app) {
  // Stays empty when the message has no content, which is not the same as content that is an empty
  // string: actions() looks at whether there is a value, not at the text.
  std::optional<xstd::SharedString> markdown;
  if (view.message.content) markdown = xai_chat::content::content_md(view.message.role, *view.message.content);
  // The entity outlives a single render, so it is also set when there is no content; otherwise it
  // would go on showing the text it had before.
  view.rich_text.update(app, [&](RichText& rich_text, zuda::Context<RichText>&) {
    rich_text.set_text_(markdown.value_or(xstd::SharedString()));
  });
  return markdown;
}

// The outer box of both views: the message's id, the full width, the
// owner's style last.
Div message_box(const MessageParts& view, xlayout::FlexDirection direction) {
  Div box = div();
  box.interactivity().element_id = zuda::element::ElementId(static_cast<std::size_t>(view.message.id));
  set_flex(box.style(), direction);
  box.style().size.width = geometry::Length(geometry::relative(1.0f));
  // Applied last so that a field the owner sets wins over the width and direction chosen above.
  box.style().refine(view.style);
  return box;
}

// The actions learn only whether there is Markdown, not what it says.
zuda::element::AnyElement actions(const MessageParts& view, const std::optional<xstd::SharedString>& markdown) {
  return actions_section::actions_section(view.message, markdown.has_value(), view.chat_window_state, view.app_state);
}

// Under a reply an earlier run stopped under: what the toast said, muted.
Div interrupted_note(const lomira_ui::xtheme::Theme& theme) {
  Div note = div();
  note.interactivity().element_id = zuda::element::ElementId(xstd::SharedString("InterruptedReply"));
  // emplace starts a new set of text styles and would discard earlier ones, so it fits here
  // because the div was just made.
  note.style().text.emplace().color = theme.muted_color_scale().scale.step(10);
  return std::move(note).child(xstd::SharedString(xai_chat::kInterruptedReplyText));
}

}  // namespace

// Consumes the view, so it is called on a temporary. The result nests as outer row, column, then
// the bubble with the actions below it.
zuda::element::AnyElement UserMessage::render(zuda::window::Window&, zuda::App& app) && {
  const auto markdown = refresh_content(view, app);
  XLOG_TRACE_T(kUserTarget, "message_id={}, content={}, content_md={}", view.message.id, view.message,
               xstd::log_preview(markdown.value_or(xstd::SharedString())));
  const lomira_ui::xtheme::Theme& theme = app.global<lomira_ui::xtheme::Theme>();

  // In a reversed row the children start at the right edge, which is what puts the user's message
  // there.
  Div outer = message_box(view, xlayout::FlexDirection::RowReverse);
  // The name has to match the one given to group_hover below. The group is the full-width box, so
  // pointing at the empty space beside the bubble shows the actions as well.
  outer.interactivity().group = xstd::SharedString::from_static("UserMessage");

  Div column = div();
  set_flex(column.style(), xlayout::FlexDirection::Column);
  // A limit, not a fixed width: in a box 1000 pixels wide the column grows to at most 700, and a
  // short message takes less.
  column.style().max_size.width = geometry::Length(geometry::relative(0.7f));
  column.style().gap.width = column.style().gap.height = pixels(theme.space_scale()[0]);

  // A word wider than the bubble breaks where it meets the edge: the user's
  // own text is never hidden.
  Div bubble = div().p_4().bg(theme.muted_color_scale().scale.step(3));
  bubble.style().text.emplace().overflow_wrap = zuda::style::OverflowWrap::WrapBreakWord;
  bubble.style().corner_radii = geometry::CornersRefinement<geometry::AbsoluteLength>::all(geometry::rems(1.0f));
  bubble = std::move(bubble).child(view.rich_text);

  // Hidden, the row still takes its place, so showing it moves nothing.
  Div hover_actions = div().group_hover("UserMessage", [](StyleRefinement style) {
    style.visibility = zuda::style::Visibility::Visible;
    return style;
  });
  // Reversed like the outer row, so the actions line up with the right edge under the bubble.
  set_flex(hover_actions.style(), xlayout::FlexDirection::RowReverse);
  // The state without hover; the group_hover style above overrides it while the pointer is over
  // the message.
  hover_actions.style().visibility = zuda::style::Visibility::Hidden;
  hover_actions = std::move(hover_actions).child(actions(view, markdown));

  return zuda::element::into_any_element(
      std::move(outer).child(std::move(column).child(std::move(bubble)).child(std::move(hover_actions))));
}

// Stacks its parts from top to bottom in the order they are added: text, waiting dots,
// interruption note, actions.
zuda::element::AnyElement AssistantMessage::render(zuda::window::Window&, zuda::App& app) && {
  XLOG_DEBUG_T(kAssistantTarget, "message_id={}", view.message.id);
  const auto markdown = refresh_content(view, app);
  const lomira_ui::xtheme::Theme& theme = app.global<lomira_ui::xtheme::Theme>();

  Div outer = message_box(view, xlayout::FlexDirection::Row);
  outer.style().justify_content = xlayout::AlignContent::FlexStart;

  Div inner = div();
  StyleRefinement& style = inner.style();
  set_flex(style, xlayout::FlexDirection::Column);
  style.size.width = geometry::Length(geometry::relative(1.0f));
  style.padding.left = style.padding.right = geometry::DefiniteLength(geometry::rems(1.0f));
  style.padding.top = style.padding.bottom = geometry::DefiniteLength(geometry::rems(0.5f));
  style.gap.width = style.gap.height = pixels(theme.space_scale()[0]);
  inner = std::move(inner).child(view.rich_text);
  // Depends on the status alone, so the dots stand below any text that has already arrived.
  if (view.message.async_status == xmodels::AsyncStatus::Awaiting) {
    inner = std::move(inner).child(headless::async_dots::async_dots());
  }
  // Tested separately from the waiting status; the note goes between the text and the actions.
  if (view.message.was_interrupted) inner = std::move(inner).child(interrupted_note(theme));
  inner = std::move(inner).child(actions(view, markdown));
  return zuda::element::into_any_element(std::move(outer).child(std::move(inner)));
}

// Members are initialised in the order they are declared, and the subscription uses message_
// because the parameter has been moved from by then. So message_ must be declared before
// message_changes_, which keeps the subscription for the life of the view.
MessageView::MessageView(zuda::Entity<xmodels::Message> message, zuda::Entity<RichText> rich_text,
                         zuda::Entity<xai_chat::AIChatWindowState> chat_window_state,
                         zuda::Entity<chat_app::AppState> app_state, zuda::Context<MessageView>& cx)
    : message_(std::move(message)),
      rich_text_(std::move(rich_text)),
      chat_window_state_(std::move(chat_window_state)),
      app_state_(std::move(app_state)),
      message_changes_(cx.on_notify_entity(message_, zuda::entity::propagate_notify_entity)) {}

zuda::element::AnyElement MessageView::render(zuda::window::Window& window, zuda::Context<MessageView>& cx) {
  zuda::App& app = cx.app();
  MessageParts parts{.message = message_.read(app),
                     .rich_text = rich_text_,
                     .chat_window_state = chat_window_state_,
                     .app_state = app_state_};
  parts.style.size.width = geometry::Length(geometry::relative(1.0f));
  // Only the assistant role gets the reply layout; a message of another role is drawn as a user
  // message. The role is read before parts is moved.
  if (parts.message.role == ai::api::Role::Assistant) return AssistantMessage{std::move(parts)}.render(window, app);
  return UserMessage{std::move(parts)}.render(window, app);
}

}  // namespace lomira_ai_chat::ai_chat::messages_section
