/*
 * Builds the row of action buttons for one message and wires them to the message operations.
 * actions_section condenses the message into a RowKey, and kept reuses the built row while that
 * key compares equal. The handlers carry copies of the key or of its ids and use them at click
 * time, either to find the message again through current_text or to pass on to the xai_chat
 * operations. No button holds a pointer to the message itself.
 */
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
#include "lomira_ai_chat/xai_chat/content/content_md.h"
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
#include "zuda/element/kept.h"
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

// Takes the button by value and hands it back, so it can be wrapped around the builder chains
// below. The flag is written in both directions: passing false enables a button that was disabled
// before.
Button disabled_when(Button button, bool disabled) {
  button.state_mut().disabled = disabled;
  return button;
}

// What the row shows and its buttons act on, and all they read of the
// message: the text itself is read when a button is used, so a streamed
// piece keeps the row.
struct RowKey {
  std::int64_t thread_id = 0;
  std::int64_t message_id = 0;
  // This field and the three below decide what is drawn: role adds the reply buttons, pinned picks
  // the bookmark icon, and runs and has_text settle which buttons are disabled.
  ai::api::Role role = ai::api::Role::User;
  bool pinned = false;
  bool runs = false;  // the reply is being written
  bool has_text = false;
  WindowState chat_window_state;
  zuda::Entity<chat_app::AppState> app_state;

  // Decides whether the kept row is reused. A field added to RowKey has to be compared here too,
  // or a change in it alone would leave the old row in place with its old captured key. The
  // entities are compared by id, so a change inside the window or app state does not count as a
  // difference.
  friend bool operator==(const RowKey& a, const RowKey& b) {
    return a.thread_id == b.thread_id && a.message_id == b.message_id && a.role == b.role && a.pinned == b.pinned &&
           a.runs == b.runs && a.has_text == b.has_text &&
           a.chat_window_state.entity_id() == b.chat_window_state.entity_id() &&
           a.app_state.entity_id() == b.app_state.entity_id();
  }
};

// The message's Markdown as it stands when a button is used: the row is
// kept from an earlier piece while a reply streams.
std::optional<xstd::SharedString> current_text(const RowKey& row, const App& app) {
  // Looked up by id on each call. A message that is no longer found, or one without content, gives
  // nullopt, and callers have to be ready for that.
  const Message* message = row.chat_window_state.read(app).message(row.thread_id, row.message_id, app);
  if (message == nullptr || !message->content) return std::nullopt;
  return xai_chat::content::content_md(message->role, *message->content);
}

Button bookmark_message_button(const RowKey& row) {
  // The icon shows the state at drawing time. Once pinned differs in the key, the row is rebuilt
  // with the other icon.
  Button button = xbutton(zuda::element::ElementId("BookmarkMessage"), row.pinned ? Icon::BookmarkFilled : Icon::Bookmark)
                      .on_click([row](const zuda::mouse::ClickEvent&, Window&, App& app) {
                        xai_chat::change_bookmarked_message(row.thread_id, row.message_id, row.chat_window_state, app);
                      });
  return with_tooltip(std::move(button), "Bookmark");
}

Button speak_message_button(const RowKey& row) {
  Button button = xbutton(zuda::element::ElementId("SpeakMessage"), Icon::Volume)
                      .on_click([row](const zuda::mouse::ClickEvent&, Window&, App& app) {
                        // A nullopt text needs no check here, since speak_message returns at once
                        // for it.
                        speak_message(current_text(row, app), row.app_state.read(app).open_ai_provider_entity,
                                      row.chat_window_state.read(app).toaster, app);
                        app.stop_propagation();
                      });
  // Speech needs the finished text, so the button is enabled just when the reply is not being
  // written and there is text.
  return with_tooltip(disabled_when(std::move(button), row.runs || !row.has_text), "Speak");
}

// The tooltip counts the tokens each time it is built; the vocabulary is
// decoded once per process.
Button message_stats_button(const RowKey& row) {
  Button button = disabled_when(xbutton(zuda::element::ElementId("MessageStats"), Icon::Calculator),
                                row.runs || !row.has_text);
  // With no text there is nothing to count, so the button goes out disabled and without a tooltip.
  // While a reply with some text is being written, the button is disabled too but still gets its
  // tooltip.
  if (!row.has_text) return button;
  return std::move(button).tooltip([row](Window&, App& app) {
    // Fetching the text here lets the count cover pieces that arrived after the row was drawn. A
    // message that has gone by then is counted as empty text.
    const std::string count = message_stats_text(current_text(row, app).value_or(xstd::SharedString()).view(),
                                                 ai::tokenizer::o200k_base());
    return zuda::element::AnyView(headless::tooltip::text_tooltip_entity(xstd::SharedString(count), app));
  });
}

Button regenerate_message_button(const RowKey& row) {
  Button button = xbutton(zuda::element::ElementId("RegenerateMessage"), Icon::Refresh)
                      .on_click([row](const zuda::mouse::ClickEvent&, Window&, App& app) {
                        xai_chat::regenerate_message_button_click(row.thread_id, row.message_id, row.chat_window_state,
                                                                  row.app_state, app);
                      });
  // The condition is the exact opposite of the stop button's, so one of the two is enabled at a
  // time: stop while the reply is being written, regenerate otherwise.
  return with_tooltip(disabled_when(std::move(button), row.runs), "Regenerate message");
}

Button stop_generation_button(const RowKey& row) {
  Button button = xbutton(zuda::element::ElementId("StopGeneration"), Icon::PlayerStopFilled)
                      .set_color_variant(kDanger)
                      .on_click([row](const zuda::mouse::ClickEvent&, Window&, App& app) {
                        xai_chat::stop_generation(row.thread_id, row.message_id, row.chat_window_state, app);
                      });
  return with_tooltip(disabled_when(std::move(button), !row.runs), "Stop generation");
}

// Asks "Delete message" first; confirmed, the dialog starts closing and the
// message leaves its thread.
zuda::element::AnyElement delete_message_button(const RowKey& row) {
  Button trigger = xbutton(zuda::element::ElementId("Delete"), Icon::Trash).set_color_variant(kDanger);
  return zuda::element::into_any_element(
      lomira_ui::components::dialog_root("DeleteMessage")
          .set_popper_trigger(with_tooltip(std::move(trigger), "Delete"))
          .on_popper_content([thread_id = row.thread_id, message_id = row.message_id,
                              state = row.chat_window_state](Window&, App& app) {
            // The confirm callback copies the ids and the state handle, so it does not depend on
            // the row that opened the dialog, which may be rebuilt while the dialog is open.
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

zuda::components::Div row_of(const RowKey& row, App& app) {
  const geometry::Pixels gap = app.global<lomira_ui::xtheme::Theme>().space_scale()[1];
  zuda::components::Div div = zuda::components::div();
  zuda::style::StyleRefinement& style = div.style();
  style.display = xlayout::Display::Flex;
  style.flex_direction = xlayout::FlexDirection::Row;
  // A narrow lane (three threads in a small window) wraps the row rather
  // than cutting its last buttons off.
  style.flex_wrap = xlayout::FlexWrap::Wrap;
  style.gap.width = style.gap.height = geometry::DefiniteLength(geometry::AbsoluteLength(gap));
  div = std::move(div)
            .child(copy_message_button(row.has_text, [row](const App& app) { return current_text(row, app); }))
            .child(bookmark_message_button(row))
            .child(edit_message_button(
                row.thread_id, row.message_id, row.chat_window_state,
                with_tooltip(xbutton(zuda::element::ElementId("EditMessage"), Icon::Edit), "Edit")))
            .child(speak_message_button(row))
            .child(message_stats_button(row));
  // A user message gets six buttons: copy, bookmark, edit, speak, stats and delete. A reply gets
  // eight, as regenerate and stop are put in before delete, which stays last.
  if (row.role == ai::api::Role::Assistant) {
    div = std::move(div).child(regenerate_message_button(row)).child(stop_generation_button(row));
  }
  return std::move(div).child(delete_message_button(row));
}

}  // namespace

// Holds the look the row's buttons share: a plain link style at size 1, without scaling. Callers
// add color, handler, tooltip and disabled flag to the returned value.
Button xbutton(zuda::element::ElementId id, tabler_icons::Icon icon) {
  Button button = lomira_ui::components::button_stateful(std::move(id))
                      .set_button_variant(headless::button::ButtonVariant::LinkPlain)
                      .child(icon);
  button.state_mut().scaling = false;
  button.state_mut().size = 1;
  return button;
}

// The closure keeps the bare pointer and reads it when the tooltip is built, and from_static takes
// it as static text. So text has to be a string literal or otherwise live as long as the program.
Button with_tooltip(Button button, const char* text) {
  return std::move(button).tooltip([text](Window&, App& app) {
    return zuda::element::AnyView(headless::tooltip::text_tooltip_entity(xstd::SharedString::from_static(text), app));
  });
}

Button copy_message_button(bool has_text, TextWhenUsed text) {
  Button button = xbutton(zuda::element::ElementId("CopyMessage"), Icon::Copy)
                      .on_click([text = std::move(text)](const zuda::mouse::ClickEvent&, Window&, App& app) {
                        // The callback runs at the click. If it yields nothing, the clipboard
                        // keeps what it had.
                        if (const auto copied = text(app)) {
                          app.write_to_clipboard(zuda::clipboard::ClipboardItem(copied->to_string()));
                        }
                        app.stop_propagation();
                      });
  return with_tooltip(disabled_when(std::move(button), !has_text), "Copy");
}

zuda::element::AnyElement actions_section(const Message& message, bool has_text, const WindowState& chat_window_state,
                                          const zuda::Entity<chat_app::AppState>& app_state) {
  // A message without a pin flag counts as not pinned. Awaiting alone counts as running; with
  // another status, regenerate is enabled and stop is disabled.
  const RowKey key{.thread_id = message.thread_id,
                   .message_id = message.id,
                   .role = message.role,
                   .pinned = message.is_pinned.value_or(false),
                   .runs = message.async_status == AsyncStatus::Awaiting,
                   .has_text = has_text,
                   .chat_window_state = chat_window_state,
                   .app_state = app_state};
  // While a reply streams, its ids, role and Awaiting status stay the same, so once has_text is
  // true the key compares equal from piece to piece and the row is reused. When the status leaves
  // Awaiting, runs flips and the row is built again with the buttons' new enabled states.
  return zuda::element::kept(zuda::element::ElementId(xstd::SharedString::from_static("MessageActions")), key,
                             [key](App& app) { return zuda::element::into_any_element(row_of(key, app)); });
}

}  // namespace lomira_ai_chat::ai_chat::messages_section::actions_section
