#include "lomira_ai_chat/chat_db/message.h"

#include <fmt/ranges.h>

#include <string>
#include <string_view>
#include <utility>

#include "chat_db/values.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "xlog/xlog.h"

namespace lomira_ai_chat::chat_db {

using detail::run_update;
using xdb::Statement;
using zuda::future::Future;

Future<xstd::Result<std::int64_t>> create_message(const xdb::Queries& queries, std::int64_t thread_id,
                                                  ai::api::Role role, const std::optional<ai::api::Content>& content) {
  auto stored = detail::content_value(content);
  if (!stored) co_return std::unexpected(std::move(stored).error());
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
  if (!connection) co_return std::unexpected(std::move(connection).error());
  auto rows = co_await connection->fetch_all(
      Statement(R"(SELECT "id", "thread_id", "role", "content", "is_pinned" FROM "messages" )"
                R"(WHERE "messages"."is_pinned" = TRUE ORDER BY "id" LIMIT 1000)"));
  if (!rows) co_return std::unexpected(std::move(rows).error());
  XLOG_DEBUG_T(kTarget, "rows.len={}", rows->size());
  co_return detail::records_from_rows(std::move(*rows), &xmodels::message_from_row);
}

namespace {

// The thread's newest messages, newest first: the index of thread_id keeps
// each thread's rows in id order, so SQLite walks it backwards and stops at
// the limit.
Statement select_newest_messages_of_thread(std::int64_t thread_id) {
  return Statement(R"(SELECT "id", "thread_id", "role", "content", "is_pinned", "provider_message_id" )"
                   R"(FROM "messages" WHERE "messages"."thread_id" = ? ORDER BY "id" DESC LIMIT ?)")
      .bind(thread_id)
      .bind(kMessagesPerThread);
}

}  // namespace

Future<xstd::Result<std::vector<xdb::Row>>> read_message_rows_by_thread_ids(
    const xdb::Queries& queries, std::span<const std::int64_t> thread_ids) {
  std::vector<xdb::Row> rows;
  for (const std::int64_t thread_id : thread_ids) {
    auto newest = co_await queries.fetch_all(select_newest_messages_of_thread(thread_id));
    if (!newest) co_return std::unexpected(std::move(newest).error());
    rows.insert(rows.end(), std::make_move_iterator(newest->rbegin()), std::make_move_iterator(newest->rend()));
  }
  co_return rows;
}

Future<xstd::Result<std::vector<xmodels::Message>>> read_messages_by_thread_ids(std::vector<std::int64_t> thread_ids) {
  constexpr std::string_view kTarget = "lomira_ai_chat::xdb::message::read_messages";
  XLOG_DEBUG_T(kTarget, "read_messages_by_thread_ids, thread_ids={}", thread_ids);
  auto connection = co_await MAIN_DB.acquire();
  if (!connection) co_return std::unexpected(std::move(connection).error());
  auto rows = co_await read_message_rows_by_thread_ids(*connection, thread_ids);
  if (!rows) co_return std::unexpected(std::move(rows).error());
  XLOG_DEBUG_T(kTarget, "rows.len={}", rows->size());
  co_return detail::records_from_rows(std::move(*rows), &xmodels::message_from_row);
}

Future<xstd::Result<void>> update_message_content(const xdb::Queries& queries, std::int64_t id,
                                                  const std::optional<ai::api::Content>& content) {
  auto stored = detail::content_value(content);
  if (!stored) co_return std::unexpected(std::move(stored).error());
  auto statement =
      Statement(R"(UPDATE "messages" SET "content" = ? WHERE "messages"."id" = ?)").bind(std::move(*stored)).bind(id);
  co_return co_await run_update(queries, std::move(statement));
}

Future<xstd::Result<void>> update_message_is_pinned(const xdb::Queries& queries, std::int64_t id, bool flag) {
  auto statement = Statement(R"(UPDATE "messages" SET "is_pinned" = ? WHERE "messages"."id" = ?)")
                       .bind(detail::flag_value(flag))
                       .bind(id);
  co_return co_await run_update(queries, std::move(statement));
}

Future<xstd::Result<void>> update_message_provider_message_id(const xdb::Queries& queries, std::int64_t id,
                                                              std::optional<xstd::SharedString> provider_message_id) {
  auto statement = Statement(R"(UPDATE "messages" SET "provider_message_id" = ? WHERE "messages"."id" = ?)")
                       .bind(detail::provider_message_id_value(provider_message_id))
                       .bind(id);
  co_return co_await run_update(queries, std::move(statement));
}

Future<xstd::Result<void>> delete_message(const xdb::Queries& queries, std::int64_t id) {
  XLOG_DEBUG_T("lomira_ai_chat::xdb::message::delete_message", "delete_message, message_id={}", id);
  co_return co_await run_update(queries, Statement(R"(DELETE FROM "messages" WHERE "messages"."id" = ?)").bind(id));
}

}  // namespace lomira_ai_chat::chat_db
