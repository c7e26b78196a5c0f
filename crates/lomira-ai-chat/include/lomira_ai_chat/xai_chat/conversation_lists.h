#pragma once

// The chat window's lists that come from the database: the sidebar's
// conversation previews, the bookmarked messages, the threads (with their
// messages) of the open conversation, and the application's prompt library,
// which the chat window loads when it opens.
//
//   read_conversation_preview_vec_entity(state, app).detach_and_log_err(app);   // the window opens
//   read_conversation_thread_vec_entity(id, state, app)                          // a sidebar click
//
// Each read runs on the runtime; the main thread then replaces the list as a
// whole in one update - one Clear event, an Add event per record (index 0,
// 1, ...), every record a new entity - and notifies the list entity once.
// A failed read leaves the list as it was; an empty one clears it.
//
// Opening a conversation copies its sidebar preview (its temporary flag
// too) into the open conversation at once and empties the thread list
// (Clear, notified), so that nothing sent while the threads load reaches
// the conversation shown before. When the read ends, its threads go in
// only if the conversation it read is still the open one: of two quick
// clicks, the last one's threads stay whatever order the reads end in. A
// thread still being answered (message_task.h) goes in as the entity its
// reply holds, not as read, so the reply goes on streaming into view and
// Stop reaches it; a bookmark taken away meanwhile is taken off it too
// (message_operations.h). The thread-panel layout is then reset, so the
// columns are laid out afresh. A reply that was still
// streaming when the program stopped (chat_db/reply_marks.h) is read
// Completed, as a failed reply ends, and marked interrupted: the reply shows
// kInterruptedReplyText under it, and the window shows it as a toast once
// per reply and run, at the first opening of its conversation.
//
// Each returned task holds strong handles to the entities it changes until
// it ends; dropping it cancels the read and changes no list. A released
// application ends it with "app was released".

#include <cstdint>
#include <string_view>

#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "xstd/error.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"
#include "zuda/future/task.h"

namespace lomira_ai_chat::xai_chat {

inline constexpr std::string_view kInterruptedReplyText =
    "A reply was interrupted when the program stopped; regenerate it to get the whole answer";

// Every stored conversation that is not temporary, newest first, into the
// preview list: older ones are reached by scrolling down, and the sidebar's
// search finds any of them by name.
zuda::future::Task<xstd::Result<void>> read_conversation_preview_vec_entity(
    const zuda::Entity<AIChatWindowState>& window_state, zuda::App& app);

// Every bookmarked message into the bookmark list.
zuda::future::Task<xstd::Result<void>> read_bookmarked_message_vec_entity(
    const zuda::Entity<AIChatWindowState>& window_state, zuda::App& app);

// The stored prompts into the application state's prompt list.
zuda::future::Task<xstd::Result<void>> read_prompt_vec_entity(const zuda::Entity<chat_app::AppState>& app_state,
                                                              zuda::App& app);

// Opens the conversation `conversation_id` of the preview list (see above):
// at most 10 threads, the newest 1000 messages of each. A conversation not
// in the preview list changes nothing (an already finished task).
zuda::future::Task<xstd::Result<void>> read_conversation_thread_vec_entity(
    std::int64_t conversation_id, const zuda::Entity<AIChatWindowState>& window_state, zuda::App& app);

}  // namespace lomira_ai_chat::xai_chat
