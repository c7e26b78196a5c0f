#pragma once

// The statements on table conversations. Values are bound, never written
// into the SQL text. Flags are stored as TRUE or NULL, never FALSE, so a
// flag test reads "IS NULL OR = FALSE" for "not set".
//
// Reads take a connection of MAIN_DB themselves; writes run on the
// connection or transaction their caller passes, so several can be
// committed together.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lomira_ai_chat/xmodels/conversation_preview.h"
#include "xdb/connection.h"
#include "xstd/error.h"
#include "xstd/shared_string.h"
#include "zuda/future/future.h"

namespace lomira_ai_chat::chat_db {

// Every non-temporary conversation, the latest updated first. In a file
// found damaged the rows still readable are given, read around the damaged
// pages (one bad page costs the rows on it, not the list).
zuda::future::Future<xstd::Result<std::vector<xmodels::ConversationPreview>>> read_conversation_previews();

// The ids of the conversations marked temporary, newest created first.
zuda::future::Future<xstd::Result<std::vector<std::int64_t>>> read_temporary_conversation_ids();

// The new conversation's id; a flag that is not set is stored as NULL.
zuda::future::Future<xstd::Result<std::int64_t>> create_conversation(xdb::Queries queries,
                                                                     std::optional<xstd::SharedString> provider_id,
                                                                     std::optional<bool> is_temporary,
                                                                     std::optional<bool> is_web_search_enabled);

// Each changes one column of the conversation `id`; an id that names no row
// changes nothing and succeeds.
zuda::future::Future<xstd::Result<void>> update_conversation_name(xdb::Queries queries, std::int64_t id,
                                                                  std::string name);
// Gives the conversation `id` the name `name` only while it has none, so a
// title asked for its first exchange never replaces a name the user gave
// meanwhile; whether it did.
zuda::future::Future<xstd::Result<bool>> name_unnamed_conversation(xdb::Queries queries, std::int64_t id,
                                                                   std::string name);
zuda::future::Future<xstd::Result<void>> update_conversation_provider_id(
    xdb::Queries queries, std::int64_t id, std::optional<xstd::SharedString> provider_id);
// A cleared flag is stored as NULL.
zuda::future::Future<xstd::Result<void>> update_conversation_is_pinned(xdb::Queries queries,
                                                                       std::int64_t id, bool flag);
zuda::future::Future<xstd::Result<void>> update_conversation_is_temporary(xdb::Queries queries,
                                                                          std::int64_t id, bool flag);
zuda::future::Future<xstd::Result<void>> update_conversation_is_web_search_enabled(xdb::Queries queries,
                                                                                   std::int64_t id, bool flag);

// Deletes the conversation; its threads and their messages go with it. In
// the same transaction it first reads the paths of the files its messages
// name (File parts, in message order), which it returns for the caller to
// remove: once the rows are gone nothing else knows them. Logs
// "delete_conversation, conversation_id=<id>" at debug level.
zuda::future::Future<xstd::Result<std::vector<xstd::SharedString>>> delete_conversation(
    xdb::Connection connection, std::int64_t id);

}  // namespace lomira_ai_chat::chat_db
