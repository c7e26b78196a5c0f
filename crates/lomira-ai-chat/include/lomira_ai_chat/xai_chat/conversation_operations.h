#pragma once

// What the chat window does to stored conversations: star one, switch its
// temporary or web-search flag, delete it, clear out the temporary ones.
//
// Every operation runs on the main thread and follows one pattern:
//   1. change the records in memory at once and notify the list that shows
//      them, so the window redraws;
//   2. hand the stored write to the async runtime and return: the caller
//      gets nothing back and waits for nothing;
//   3. a failed write is logged at error level with the operation's place;
//      memory keeps the new state (nothing is rolled back, nothing is shown).
// Flag writes go through the window's write lanes, so quick changes of one
// flag are stored in the order they were made. Flags are stored TRUE, or
// NULL when cleared.
//
// Deleting a conversation (one chain, started before the sidebar changes):
//   the sidebar entry leaves at once (the preview list is notified); on the
//   runtime its threads are read, then on the main thread the bookmarks of
//   those threads leave the bookmark list (not notified); then one
//   transaction deletes the row, with its threads and messages by cascade,
//   and names the files of all its messages; those files are removed only
//   after the commit (content_files.h). A failure anywhere keeps every row
//   and every file.

#include <cstdint>

#include "zuda/Forward.h"
#include "zuda/entity/entity.h"

namespace lomira_ai_chat::xai_chat {

struct AIChatWindowState;
using WindowStateEntity = zuda::Entity<AIChatWindowState>;

// Flips the star of the sidebar entry `conversation_id` (an absent flag is
// false) and stores it; with no such entry nothing changes or is written.
void change_conversation_is_pinned(std::int64_t conversation_id, const WindowStateEntity& state, zuda::App& app);

// Sets the flag of the open conversation (not notified: callers pass its
// id) and of its sidebar entry, if there is one (the list is notified), and
// stores it for `conversation_id`.
void update_conversation_is_temporary(std::int64_t conversation_id, bool is_temporary,
                                      const WindowStateEntity& state, zuda::App& app);
void update_conversation_is_web_search_enabled(std::int64_t conversation_id, bool is_web_search_enabled,
                                               const WindowStateEntity& state, zuda::App& app);

// See above. The open conversation is not touched: a caller deleting the
// one on screen switches the view itself.
void delete_conversation(std::int64_t conversation_id, const WindowStateEntity& state, zuda::App& app);

// Reads the ids of the conversations marked temporary, takes
// their sidebar entries out, then deletes them one by one, each in an
// update of its own. The conversation open when the ids are back is spared:
// callers switch the view in the same update, so it is the one the user goes
// to. Logs "temporary_conversation_ids=[..]" at debug level.
void delete_temporary_conversations(const WindowStateEntity& state, zuda::App& app);

}  // namespace lomira_ai_chat::xai_chat
