/*
 * Stores the user's library of prompts. Reading takes a connection from MAIN_DB, while the writes
 * run on the Queries of the caller. Updating and deleting both go through change_one_prompt(),
 * which turns a statement that met no row into an error.
 */
#include "lomira_ai_chat/chat_db/prompt.h"

#include <string_view>
#include <utility>

#include "chat_db/values.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/xsql/iden.h"
#include "lomira_ai_chat/xsql/row.h"
#include "xlog/xlog.h"
#include "xstd/co_try.h"

namespace lomira_ai_chat::chat_db {

using xdb::Statement;
using zuda::future::Future;

namespace {

// Runs a statement that changes the prompt of one id; an id that names no
// row is an error, so the caller never reports a change nobody stored.
Future<xstd::Result<void>> change_one_prompt(xdb::Queries queries, Statement statement) {
  auto done = co_await queries.execute(std::move(statement));
  XCO_TRY(done);
  // SQLite counts the rows matched, even if the new values equal the old, so saving an unchanged
  // prompt succeeds. A second delete of the same id affects 0 rows and gets kPromptNotFound.
  if (done->rows_affected == 0) co_return std::unexpected(xstd::Error(std::string(kPromptNotFound)));
  co_return xstd::Result<void>();
}

}  // namespace

Future<xstd::Result<std::vector<xmodels::Prompt>>> read_prompts() {
  constexpr std::string_view kTarget = "lomira_ai_chat::xdb::prompt::read_prompts";
  XLOG_DEBUG_T(kTarget, "read_prompts");
  // Waits for the opening of the database if need be, and fails with its error if that failed.
  auto connection = co_await MAIN_DB.acquire();
  XCO_TRY(connection);
  // Every one of them, in rowid order: a library is for the long run.
  auto rows = co_await connection->fetch_all(
      Statement(R"(SELECT "id", "name", "content" FROM "prompts" ORDER BY "id")"));
  XCO_TRY(rows);
  XLOG_DEBUG_T(kTarget, "prompt_rows.len={}", rows->size());
  // AUTOINCREMENT gives a new prompt a higher id than any before it, so it comes last in the list.
  co_return detail::records_from_rows(std::move(*rows), &xmodels::prompt_from_row);
}

Future<xstd::Result<std::int64_t>> create_prompt(xdb::Queries queries, std::string name,
                                                 std::string content) {
  auto statement = Statement(R"(INSERT INTO "prompts" ("name", "content") VALUES (?, ?) RETURNING "id")")
                       .bind(std::move(name))
                       .bind(std::move(content));
  // The INSERT yields exactly one row, the one from RETURNING, which carries the new id.
  auto row = co_await queries.fetch_one(std::move(statement));
  XCO_TRY(row);
  co_return xsql::get_iden<std::int64_t>(*row, xsql::Prompts::Id);
}

Future<xstd::Result<void>> update_prompt(xdb::Queries queries, std::int64_t id, std::string name,
                                         std::string content) {
  // Both columns are overwritten, so the caller passes the full name and content even if only one
  // changed.
  auto statement = Statement(R"(UPDATE "prompts" SET "name" = ?, "content" = ? WHERE "prompts"."id" = ?)")
                       .bind(std::move(name))
                       .bind(std::move(content))
                       .bind(id);
  co_return co_await change_one_prompt(queries, std::move(statement));
}

Future<xstd::Result<void>> delete_prompt(xdb::Queries queries, std::int64_t id) {
  auto statement = Statement(R"(DELETE FROM "prompts" WHERE "prompts"."id" = ?)").bind(id);
  co_return co_await change_one_prompt(queries, std::move(statement));
}

}  // namespace lomira_ai_chat::chat_db
