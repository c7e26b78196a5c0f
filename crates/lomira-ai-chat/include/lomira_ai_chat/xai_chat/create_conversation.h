#pragma once

// Storing a new conversation, and adding a thread to a stored one.
//
// A new conversation is transient until it is stored: the transient
// conversation holds what the input holds (text, attachments, the web-search
// and temporary switches), the transient thread the provider, model and
// settings chosen for its threads; no row exists.
//
//   create_conversation_and_threads(n, state, app)
//     call      reads both switches and turns the temporary one off (for
//               good, whatever follows), copies the transient thread;
//     runtime   one transaction: the conversation row (flags TRUE or NULL)
//               and min(n, 3) thread rows, each with every setting of the
//               copy - all of them or none;
//     main      the stored conversation becomes the open one (its thread
//               list: Clear, then one new Thread per row, in order, with the
//               transient thread's settings as they are now) and its preview
//               goes first in the sidebar (Add 0, the list notified); then,
//               in the same update, `when_opened` runs with its id, so what
//               it does to the open conversation reaches this one: nothing
//               the user does can come between.
//   The task ends with the conversation id, or the error that stored nothing
//   (no entity changed, nothing shown: the caller decides).
//
//   create_thread(state, conversation_id, provider_id, model_id, app)
//     runtime   one statement counts the conversation's threads and inserts
//               one with only the given provider and model when fewer than 3
//               are stored, so two calls racing for the third place cannot
//               both pass;
//     main      3 stored: the toast "Conversation is limited to a maximum of
//               3 threads" and the error "conversation should not have more
//               than 3 threads"; otherwise the conversation is read again
//               (conversation_lists.h), the conversation section shown and
//               the panel layout reset. The task ends with the thread id.
//
// While a creation runs, the transient conversation is marked (is_storing):
// the callers that create from the input (start_conversation, the title
// bar's button) do nothing while it is set and clear it when their creation
// has ended, stored or not.
//
// Every task holds strong handles to what it changes; a released application
// ends a follow-up with "app was released" (the rows stay stored).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ai_chat/xmodels/transient_thread.h"
#include "xstd/error.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"
#include "zuda/future/task.h"

namespace lomira_ai_chat::xai_chat {

// What follows the opening of a stored conversation in its own update.
using WhenOpened = std::move_only_function<void(std::int64_t conversation_id, zuda::App& app)>;

// See above; `thread_count` of 0 or less stores no thread.
zuda::future::Task<xstd::Result<std::int64_t>> create_conversation_and_threads(
    std::int64_t thread_count, const zuda::Entity<AIChatWindowState>& window_state, zuda::App& app,
    WhenOpened when_opened = nullptr);

// Why a conversation could not be made, for a toast: what keeps the
// database from working (MainDb::trouble), else "Unable to create
// conversation: " and the error.
std::string creation_failure(const xstd::Error& error);

// The title bar's create-conversation button: a conversation of two threads,
// then, as after a start, the transient state reset and the conversation
// section shown; creation_failure() when nothing was stored
// (the input keeps its text and attachments). Does nothing while a creation
// runs. The button detaches the task.
zuda::future::Task<xstd::Result<void>> create_conversation_and_threads_button_click(
    const zuda::Entity<AIChatWindowState>& window_state, zuda::App& app);

// The input after its conversation was stored: no text, web search off, no
// attachment (Clear), notified. The temporary switch is left as it is.
void reset_transient_conversation(const zuda::Entity<TransientConversation>& transient, zuda::App& app);

// Every setting unset but the provider and model, which the next new
// conversation keeps; notified.
void reset_transient_thread(const zuda::Entity<xmodels::TransientThread>& transient, zuda::App& app);

// See above.
zuda::future::Task<xstd::Result<std::int64_t>> create_thread(const zuda::Entity<AIChatWindowState>& window_state,
                                                             std::int64_t conversation_id,
                                                             std::optional<xstd::SharedString> provider_id,
                                                             std::optional<xstd::SharedString> model_id,
                                                             zuda::App& app);

// What follows a stored conversation, from the button and from
// start_conversation alike (inside one update): both transient resets, the
// input's animators set directly (no transition, not notified) on the
// expanded width and the bottom position, the conversation section shown.
void show_stored_conversation(const AIChatWindowState& window, zuda::App& app);

}  // namespace lomira_ai_chat::xai_chat
