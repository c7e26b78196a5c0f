#pragma once

// What the settings window's "Prompts" section does to the prompt library.
//
// Unlike the chat window's record operations, these change memory only
// after the statement succeeded, so the list never shows a prompt that was
// not stored. Each returns at once a task, for the caller to detach with
// error logging:
//   runtime   the statement, on a connection of MAIN_DB
//   main      on success, the list brought into line (below); on failure the
//             task ends with the statement's error and nothing changes.
// If the application is gone when the list would change, that is logged at
// error level here and the task still succeeds: the row is stored.
//
// Names and contents are taken as they are (empty texts included).
// Log targets "lomira_ai_chat::xsettings::prompt::<operation>": the operation's
// name when its statement starts, "prompt_id=<id>" when the list changes.

#include <cstdint>

#include "lomira_ai_chat/xmodels/prompt.h"
#include "xstd/error.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/model/vec_entity.h"
#include "zuda/future/task.h"

namespace lomira_ai_chat::xsettings {

using PromptList = zuda::model::VecEntity<xmodels::Prompt>;

// Stores a new prompt; its entity then goes to the front of the list, with
// the list's Add event at index 0.
zuda::future::Task<xstd::Result<void>> create_prompt(const xstd::SharedString& name, const xstd::SharedString& content,
                                                     const PromptList& prompts, zuda::App& app);

// Replaces the stored name and content; then the same fields of the first
// entity with that id, which is notified, and the list is notified. An id
// that names no stored row ends the task with the error "Prompt not found"
// (chat_db::kPromptNotFound) and changes nothing.
zuda::future::Task<xstd::Result<void>> update_prompt(std::int64_t prompt_id, const xstd::SharedString& name,
                                                     const xstd::SharedString& content, const PromptList& prompts,
                                                     zuda::App& app);

// Deletes the stored prompt; then every entity with that id leaves the list,
// which is notified. An id that names no stored row is "Prompt not found",
// as for update_prompt.
zuda::future::Task<xstd::Result<void>> delete_prompt(std::int64_t prompt_id, const PromptList& prompts,
                                                     zuda::App& app);

}  // namespace lomira_ai_chat::xsettings
