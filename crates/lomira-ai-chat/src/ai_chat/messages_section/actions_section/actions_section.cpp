#include "lomira_ai_chat/ai_chat/messages_section/actions_section/actions_section.h"

#include <string>
#include <utility>

#include "ai/tokenizer/tokenizer.h"
#include "button_roles.h"
#include "headless/tooltip/tooltip.h"
#include "lomira_ai_chat/ai_chat/delete_dialog.h"
#include "lomira_ai_chat/ai_chat/messages_section/actions_section/edit_message.h"
#include "lomira_ai_chat/ai_chat/messages_section/actions_section/message_stats.h"
#include "lomira_ai_chat/ai_chat/messages_section/actions_section/speak_message.h"
#include "lomira_ai_chat/xai_chat/conversation.h"
#include "lomira_ai_chat/xai_chat/message_operations.h"
#include "lomira_ui/components/popper_root.h"
#include "lomira_ui/xtheme/theme.h"
#include "tabler_icons/icon_element.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/clipboard/clipboard_item.h"
#include "xlog/xlog.h"
#include "zuda/element/any_view.h"
#include "zuda/element/into_element.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat::messages_section::actions_section {

namespace {

using lomira_ui::components::Button;
using tabler_icons::Icon;
using xmodels::AsyncStatus;
using xmodels::Message;
using zuda::App;
using zuda::window::Window;
using WindowState = zuda::Entity<xai_chat::AIChatWindowState>;

constexpr std::string_view kDeleteTarget =
    "lomira_ai_chat::ai_chat::messages_section::actions_section::xdelete_message_button";

Button disabled_when(Button button, bool disabled) {
  button.state_mut().disabled = disabled;
  return button;
}

Button bookmark_message_button(const Message& message, const WindowState& state) {
  const bool is_pinned = message.is_pinned.value_or(false);
  Button button = xbutton(zuda::element::ElementId("BookmarkMessage"), is_pinned ? Icon::BookmarkFilled : Icon::Bookmark)
                      .on_click([thread_id = message.thread_id, message_id = message.id, state](
                                    const zuda::mouse::ClickEvent&, Window&, App& app) {
                        xai_chat::change_bookmarked_message(thread_id, message_id, state, app);
                      });
  return with_tooltip(std::move(button), "Bookmark");
}


Button speak_message_button(const Message& message, const std::optional<xstd::SharedString>& text,
                            const WindowState& state, const zuda::Entity<chat_app::AppState>& app_state) {
  Button button = xbutton(zuda::element::ElementId("SpeakMessage"), Icon::Volume)
                      .on_click([text, state, app_state](const zuda::mouse::ClickEvent&, Window&, App& app) {
                        speak_message(text, app_state.read(app).open_ai_provider_entity, state.read(app).toaster, app);
                        app.stop_propagation();
                      });
  return with_tooltip(disabled_when(std::move(button), message.async_status == AsyncStatus::Awaiting || !text),
                      "Speak");
}

// The tooltip counts the tokens each time it is built; the vocabulary is
// decoded once per process.
Button message_stats_button(const Message& message, const std::optional<xstd::SharedString>& text) {
  Button button = disabled_when(xbutton(zuda::element::ElementId("MessageStats"), Icon::Calculator),
                                message.async_status == AsyncStatus::Awaiting || !text);
  if (!text) return button;
  return std::move(button).tooltip([text = *text](Window&, App& app) {
    const std::string count = message_stats_text(text.view(), ai::tokenizer::o200k_base());
    return zuda::element::AnyView(headless::tooltip::text_tooltip_entity(xstd::SharedString(count), app));
  });
}

Button regenerate_message_button(const Message& message, const WindowState& state,
                                 const zuda::Entity<chat_app::AppState>& app_state) {
  Button button = xbutton(zuda::element::ElementId("RegenerateMessage"), Icon::Refresh)
                      .on_click([thread_id = message.thread_id, message_id = message.id, state, app_state](
                                    const zuda::mouse::ClickEvent&, Window&, App& app) {
                        xai_chat::regenerate_message_button_click(thread_id, message_id, state, app_state, app);
                      });
  return with_tooltip(disabled_when(std::move(button), message.async_status == AsyncStatus::Awaiting),
                      "Regenerate message");
}

Button stop_generation_button(const Message& message, const WindowState& state) {
  Button button = xbutton(zuda::element::ElementId("StopGeneration"), Icon::PlayerStopFilled)
                      .set_color_variant(kDanger)
                      .on_click([thread_id = message.thread_id, message_id = message.id, state](
                                    const zuda::mouse::ClickEvent&, Window&, App& app) {
                        xai_chat::stop_generation(thread_id, message_id, state, app);
                      });
  return with_tooltip(disabled_when(std::move(button), message.async_status != AsyncStatus::Awaiting),
                      "Stop generation");
}

// Asks "Delete message" first; confirmed, the dialog starts closing and the
// message leaves its thread.
zuda::element::AnyElement delete_message_button(const Message& message, const WindowState& state) {
  Button trigger = xbutton(zuda::element::ElementId("Delete"), Icon::Trash).set_color_variant(kDanger);
  return zuda::element::into_any_element(
      lomira_ui::components::dialog_root("DeleteMessage")
          .set_popper_trigger(with_tooltip(std::move(trigger), "Delete"))
          .on_popper_content([thread_id = message.thread_id, message_id = message.id, state](Window&, App& app) {
            return std::optional(delete_dialog_content_entity(
                xstd::SharedString::from_static("Delete message"),
                xstd::SharedString::from_static("Are you sure you want to delete the message?"),
                [thread_id, message_id, state](App& app) {
                  XLOG_DEBUG_T(kDeleteTarget, "message_id={}", message_id);
                  xai_chat::delete_message(thread_id, message_id, state, app);
                },
                app));
          }));
}

}  // namespace

Button xbutton(zuda::element::ElementId id, tabler_icons::Icon icon) {
  Button button = lomira_ui::components::button_stateful(std::move(id))
                      .set_button_variant(headless::button::ButtonVariant::LinkPlain)
                      .child(icon);
  button.state_mut().scaling = false;
  button.state_mut().size = 1;
  return button;
}

Button with_tooltip(Button button, const char* text) {
  return std::move(button).tooltip([text](Window&, App& app) {
    return zuda::element::AnyView(headless::tooltip::text_tooltip_entity(xstd::SharedString::from_static(text), app));
  });
}

Button copy_message_button(std::optional<xstd::SharedString> text) {
  const bool disabled = !text;
  Button button = xbutton(zuda::element::ElementId("CopyMessage"), Icon::Copy)
                      .on_click([text = std::move(text)](const zuda::mouse::ClickEvent&, Window&, App& app) {
                        if (text) app.write_to_clipboard(zuda::clipboard::ClipboardItem(text->to_string()));
                        app.stop_propagation();
                      });
  return with_tooltip(disabled_when(std::move(button), disabled), "Copy");
}

zuda::components::Div actions_section(const Message& message, const std::optional<xstd::SharedString>& text,
                                      const WindowState& chat_window_state,
                                      const zuda::Entity<chat_app::AppState>& app_state, App& app) {
  const geometry::Pixels gap = app.global<lomira_ui::xtheme::Theme>().space_scale()[1];
  zuda::components::Div row = zuda::components::div();
  zuda::style::StyleRefinement& style = row.style();
  style.display = xlayout::Display::Flex;
  style.flex_direction = xlayout::FlexDirection::Row;
  // A narrow lane (three threads in a small window) wraps the row rather
  // than cutting its last buttons off.
  style.flex_wrap = xlayout::FlexWrap::Wrap;
  style.gap.width = style.gap.height = geometry::DefiniteLength(geometry::AbsoluteLength(gap));
  row = std::move(row)
            .child(copy_message_button(text))
            .child(bookmark_message_button(message, chat_window_state))
            .child(edit_message_button(
                message, chat_window_state,
                with_tooltip(xbutton(zuda::element::ElementId("EditMessage"), Icon::Edit), "Edit")))
            .child(speak_message_button(message, text, chat_window_state, app_state))
            .child(message_stats_button(message, text));
  if (message.role == ai::api::Role::Assistant) {
    row = std::move(row)
              .child(regenerate_message_button(message, chat_window_state, app_state))
              .child(stop_generation_button(message, chat_window_state));
  }
  return std::move(row).child(delete_message_button(message, chat_window_state));
}

}  // namespace lomira_ai_chat::ai_chat::messages_section::actions_section
