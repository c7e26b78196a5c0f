/*
 * Reads and writes the rows of "messages". The pinned messages are read on a connection taken from
 * MAIN_DB; the other functions run on the Queries passed in, which leaves the choice of connection
 * to the caller. Values are bound in the order of the question marks, so a change to a statement's
 * columns has to be made in its binds as well.
 */
#include "lomira_ai_chat/chat_db/message.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "chat_db/values.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/xsql/iden.h"
#include "lomira_ai_chat/xsql/row.h"
#include "xlog/xlog.h"
#include "xstd/co_try.h"

namespace lomira_ai_chat::chat_db {

using detail::run_update;
using xdb::Statement;
using zuda::future::Future;

Future<xstd::Result<std::int64_t>> create_message(xdb::Queries queries, std::int64_t thread_id,
                                                  ai::api::Role role, std::optional<ai::api::Content> content) {
  // Done before the statement is built: content that cannot be converted returns its error with
  // nothing written.
  auto stored = detail::content_value(content);
  XCO_TRY(stored);
  // RETURNING gives the new id from the INSERT itself, so no second query is needed that another
  // insert could slip in front of.
  auto statement =
      Statement(R"(INSERT INTO "messages" ("thread_id", "role", "content") VALUES (?, ?, ?) RETURNING "id")")
          .bind(thread_id)
          .bind(ai::api::stored_form(role))
          .bind(std::move(*stored));
  co_return co_await detail::run_insert(queries, std::move(statement));
}

Future<xstd::Result<std::vector<xmodels::Message>>> read_pinned_messages() {
  constexpr std::string_view kTarget = "lomira_ai_chat::xdb::message::read_pinned_messages";
  XLOG_DEBUG_T(kTarget, "read_pinned_messages");
  auto connection = co_await MAIN_DB.acquire();
  XCO_TRY(connection);
  // Migration 17 added "is_pinned" without a default, so messages older than it hold NULL. NULL =
  // TRUE is not true in SQL, and they are left out like the unpinned ones.
  auto rows = co_await connection->fetch_all(
      Statement(R"(SELECT "id", "thread_id", "role", "content", "is_pinned" FROM "messages" )"
                R"(WHERE "messages"."is_pinned" = TRUE ORDER BY "id")"));
  XCO_TRY(rows);
  XLOG_DEBUG_T(kTarget, "rows.len={}", rows->size());
  co_return detail::records_from_rows(std::move(*rows), &xmodels::message_from_row);
}

// Returns raw rows, not records: read_rows() makes the records itself and holds on to the rows
// until its last thread is handed on.
Future<xstd::Result<std::vector<xdb::Row>>> read_message_rows_of_thread(xdb::Queries queries,
                                                                         std::int64_t thread_id) {
  constexpr std::string_view kTarget = "lomira_ai_chat::xdb::message::read_messages";
  XLOG_DEBUG_T(kTarget, "read_messages_of_thread, thread_id={}", thread_id);
  // The index of thread_id keeps a thread's rows in id order: SQLite walks
  // it backwards and stops at the limit.
  auto rows = co_await queries.fetch_all(
      Statement(R"(SELECT "id", "thread_id", "role", "content", "is_pinned", "provider_message_id" )"
                R"(FROM "messages" WHERE "messages"."thread_id" = ? ORDER BY "id" DESC LIMIT ?)")
          .bind(thread_id)
          .bind(kMessagesPerThread));
  XCO_TRY(rows);
  XLOG_DEBUG_T(kTarget, "rows.len={}", rows->size());
  // DESC with a limit picks the newest messages, and the reversal puts them in reading order. With
  // ids 1 to 5 and a limit of 3, the query gives 5, 4, 3 and the caller gets 3, 4, 5.
  std::reverse(rows->begin(), rows->end());
  co_return std::move(*rows);
}

// Replaces the content as a whole. clear_message_content() calls this with an empty optional, so
// absent content is a valid argument, not a request to leave the column alone.
Future<xstd::Result<void>> update_message_content(xdb::Queries queries, std::int64_t id,
                                                  std::optional<ai::api::Content> content) {
  auto stored = detail::content_value(content);
  XCO_TRY(stored);
  auto statement =
      Statement(R"(UPDATE "messages" SET "content" = ? WHERE "messages"."id" = ?)").bind(std::move(*stored)).bind(id);
  co_return co_await run_update(queries, std::move(statement));
}

Future<xstd::Result<void>> update_message_is_pinned(xdb::Queries queries, std::int64_t id, bool flag) {
  auto statement = Statement(R"(UPDATE "messages" SET "is_pinned" = ? WHERE "messages"."id" = ?)")
                       .bind(detail::flag_value(flag))
                       .bind(id);
  co_return co_await run_update(queries, std::move(statement));
}

Future<xstd::Result<void>> update_message_provider_message_id(xdb::Queries queries, std::int64_t id,
                                                              std::optional<xstd::SharedString> provider_message_id) {
  // Writes this one column and leaves the content as it is; update_message_reply() is the one that
  // sets both.
  auto statement = Statement(R"(UPDATE "messages" SET "provider_message_id" = ? WHERE "messages"."id" = ?)")
                       .bind(detail::provider_message_id_value(provider_message_id))
                       .bind(id);
  co_return co_await run_update(queries, std::move(statement));
}

Future<xstd::Result<void>> update_message_reply(xdb::Queries queries, std::int64_t id,
                                                std::optional<ai::api::Content> content,
                                                std::optional<xstd::SharedString> provider_message_id) {
  auto stored = detail::content_value(content);
  XCO_TRY(stored);
  // One UPDATE for both columns: SQLite applies a statement wholly or not at all, so no reader
  // finds the new content beside the old provider id, which two separate updates would allow.
  auto statement =
      Statement(R"(UPDATE "messages" SET "content" = ?, "provider_message_id" = ? WHERE "messages"."id" = ?)")
          .bind(std::move(*stored))
          .bind(detail::provider_message_id_value(provider_message_id))
          .bind(id);
  co_return co_await run_update(queries, std::move(statement));
}

Future<xstd::Result<void>> delete_message(xdb::Queries queries, std::int64_t id) {
  XLOG_DEBUG_T("lomira_ai_chat::xdb::message::delete_message", "delete_message, message_id={}", id);
  // A reply mark of the message goes with it through the ON DELETE CASCADE of migration 22, which
  // SQLite follows only while foreign keys are switched on for the connection.
  co_return co_await run_update(queries, Statement(R"(DELETE FROM "messages" WHERE "messages"."id" = ?)").bind(id));
}

}  // namespace lomira_ai_chat::chat_db
