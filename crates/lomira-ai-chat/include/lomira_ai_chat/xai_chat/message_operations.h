#pragma once

// What the chat window does to one thread or message of the open
// conversation: delete the thread, delete a message, bookmark a message or
// take its bookmark away (from the message or from the drawer).
//
// The pattern of conversation_operations.h holds: memory changes at once,
// the stored write runs on the runtime, a failed write is logged at error
// level with the operation's place, nothing is rolled back. Deletions remove
// the row first and the files its messages name only after that succeeded
// (content_files.h). Bookmark writes go through the window's write lanes,
// so quick changes of one message are stored in the order they were made.
//
// An id that names nothing in memory (or no stored conversation open) makes
// delete_thread, delete_message and change_bookmarked_message do nothing at
// all; delete_bookmarked_message still drops the drawer entry and stores the
// cleared flag.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "lomira_ai_chat/xai_chat/conversation_operations.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"

namespace lomira_ai_chat::xai_chat {

// Removes the thread from the open conversation's list (notified), its
// messages from the bookmark list (unannounced), and empties the thread
// panel group's lists, so it lays the remaining columns out afresh; then
// deletes the row (its messages by cascade) and the files of the messages
// in memory.
void delete_thread(std::int64_t thread_id, const WindowStateEntity& state, zuda::App& app);

// Removes the message from its thread's list (one Remove event at its
// index, then a notification) and from the bookmark list (unannounced);
// then deletes the row and the files its content names. A message without
// content (a reply that failed) is deleted too.
void delete_message(std::int64_t thread_id, std::int64_t message_id, const WindowStateEntity& state, zuda::App& app);

// The stop action of a reply: the message becomes Ready (not notified: the
// stop itself redraws the window) and its running task is dropped, which
// closes its stream; the text received so far stays. A message no longer
// listed still has its task dropped.
void stop_generation(std::int64_t thread_id, std::int64_t message_id, const WindowStateEntity& state, zuda::App& app);

// Flips the message's bookmark (an absent flag is false) and stores it. Set,
// the same entity goes to the front of the bookmark list, announced by one
// Add event at index 0; cleared, it leaves the list unannounced. Logs
// "message_id=<id>, is_pinned=<true|false>" at debug level.
void change_bookmarked_message(std::int64_t thread_id, std::int64_t message_id, const WindowStateEntity& state,
                               zuda::App& app);

// From the drawer: the message leaves the bookmark list (unannounced), its
// flag is cleared where its thread is open and in a thread a reply writes
// into (which its conversation shows when it opens again), and the cleared
// flag is stored.
void delete_bookmarked_message(std::int64_t thread_id, std::int64_t message_id, const WindowStateEntity& state,
                               zuda::App& app);

// The edit drawer's save: each (part index, text) replaces that text part
// of the listed message (Message::set_content_ix_text_), the message is
// notified and its content is stored after the writes of the message
// already queued (a reply's own). False, changing nothing, when the thread
// or the message is no longer listed. Logs "message content=" and the
// content at debug level.
bool save_message_texts(std::int64_t thread_id, std::int64_t message_id,
                        std::span<const std::pair<std::size_t, xstd::SharedString>> texts,
                        const WindowStateEntity& state, zuda::App& app);

}  // namespace lomira_ai_chat::xai_chat
