#pragma once

// The row of small icon buttons under every message, left to right: copy,
// bookmark, edit, speak, statistics, then under a reply regenerate and
// stop, and delete last. It keeps no state: each button takes its look
// (icon, enabled or not) from the message as it is drawn, and each click
// acts on the window state, the stored records or the engine.
//
//   id                  shown under  disabled while
//   "CopyMessage"       every one    no text
//   "BookmarkMessage"   every one    never (icon filled while bookmarked)
//   "EditMessage"       every one    never
//   "SpeakMessage"      every one    a reply runs, or no text
//   "MessageStats"      every one    a reply runs, or no text
//   "RegenerateMessage" replies      a reply runs
//   "StopGeneration"    replies      no reply runs
//   "Delete"            every one    never (asks "Delete message" first)
//
// "Text" is the message's Markdown (content_md); none when it has no
// content. A disabled button keeps its tooltip; the kit drops its clicks.
// The row is kept (zuda/element/kept.h) while what it shows stays the same:
// a streamed piece changes only the text, which copy, speak and the
// statistics read from the message when they are used.
// Main thread only.

#include <functional>
#include <optional>

#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ai_chat/xmodels/message.h"
#include "lomira_ui/components/button.h"
#include "tabler_icons/icon.h"
#include "xstd/shared_string.h"
#include "zuda/components/div.h"
#include "zuda/Forward.h"
#include "zuda/element/any_element.h"
#include "zuda/element/element_id.h"
#include "zuda/entity/entity.h"

namespace lomira_ai_chat::ai_chat::messages_section::actions_section {

// The compact icon button every action starts from: the kit's stateful
// button carrying `id`, holding only `icon`, on the compact spacing set,
// size 1, without a face.
lomira_ui::components::Button xbutton(zuda::element::ElementId id, tabler_icons::Icon icon);

// `button` with the tooltip `text` (a static string), shown after the
// hover delay, also while the button is disabled.
lomira_ui::components::Button with_tooltip(lomira_ui::components::Button button, const char* text);

// What a copy puts on the clipboard, asked for at the click; none copies
// nothing.
using TextWhenUsed = std::function<std::optional<xstd::SharedString>(const zuda::App&)>;

// "CopyMessage": puts `text` on the clipboard as plain text and stops the
// click there; disabled without text. The row's copy reads the message as
// it stands then; the bookmarks drawer's gives the text its card shows.
lomira_ui::components::Button copy_message_button(bool has_text, TextWhenUsed text);

// The row of `message`, which has text (Markdown) or not.
zuda::element::AnyElement actions_section(const xmodels::Message& message, bool has_text,
                                          const zuda::Entity<xai_chat::AIChatWindowState>& chat_window_state,
                                          const zuda::Entity<chat_app::AppState>& app_state);

}  // namespace lomira_ai_chat::ai_chat::messages_section::actions_section
