#pragma once

// The statements on table messages. Values are bound, never written into the
// SQL text:
// - content is stored as its JSON (ai/api/content_json.h), NULL for none; a
//   content that cannot be stored fails the write with the writer's error
//   and runs no statement;
// - the provider's message id is stored as a BLOB of its bytes, so no id is
//   ever turned into a number by the column's declared type;
// - a bookmark is TRUE, or NULL when cleared: FALSE is never stored.
//
// Writes run on the connection or transaction their caller passes; an id
// that names no row changes nothing and succeeds. Reads of their own take a
// connection of MAIN_DB.

#include <cstdint>
#include <optional>
#include <vector>

#include "ai/api/content.h"
#include "ai/api/role.h"
#include "lomira_ai_chat/xmodels/message.h"
#include "xdb/connection.h"
#include "xdb/row.h"
#include "xstd/error.h"
#include "xstd/shared_string.h"
#include "zuda/future/future.h"

namespace lomira_ai_chat::chat_db {

// The newest messages of a thread that opening its conversation reads.
inline constexpr std::int64_t kMessagesPerThread = 1000;

// The new message's id; its bookmark and provider id are unset.
zuda::future::Future<xstd::Result<std::int64_t>> create_message(xdb::Queries queries, std::int64_t thread_id,
                                                                ai::api::Role role,
                                                                std::optional<ai::api::Content> content);

// Every bookmarked message, oldest first, without their
// provider ids. Logs "read_pinned_messages" and "rows.len=<n>".
zuda::future::Future<xstd::Result<std::vector<xmodels::Message>>> read_pinned_messages();

// The message rows of thread `thread_id`: its newest kMessagesPerThread
// messages, oldest first - a longer thread leaves out its oldest, so the
// window shows, and the next request continues from, the latest of the
// conversation. Logs "read_messages_of_thread, thread_id=<id>" and
// "rows.len=<n>".
zuda::future::Future<xstd::Result<std::vector<xdb::Row>>> read_message_rows_of_thread(xdb::Queries queries,
                                                                                       std::int64_t thread_id);

// Each sets one column of the message `id`.
zuda::future::Future<xstd::Result<void>> update_message_content(xdb::Queries queries, std::int64_t id,
                                                                std::optional<ai::api::Content> content);
zuda::future::Future<xstd::Result<void>> update_message_is_pinned(xdb::Queries queries, std::int64_t id,
                                                                  bool flag);
zuda::future::Future<xstd::Result<void>> update_message_provider_message_id(
    xdb::Queries queries, std::int64_t id, std::optional<xstd::SharedString> provider_message_id);

// Sets the content and the provider's message id of the message `id` in one
// statement, so no reader ever finds the one without the other.
zuda::future::Future<xstd::Result<void>> update_message_reply(xdb::Queries queries, std::int64_t id,
                                                              std::optional<ai::api::Content> content,
                                                              std::optional<xstd::SharedString> provider_message_id);

// Logs "delete_message, message_id=<id>" at debug level.
zuda::future::Future<xstd::Result<void>> delete_message(xdb::Queries queries, std::int64_t id);

}  // namespace lomira_ai_chat::chat_db
