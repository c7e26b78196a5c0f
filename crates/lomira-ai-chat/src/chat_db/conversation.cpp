/*
 * Reads and writes the conversations table of the main database. The list and temporary-id reads
 * take their own connection; creating and updating run on queries the caller passes in, so they
 * can join the caller's work; deleting takes over a connection and runs a transaction of its own.
 * When the list read fails on a damaged file, it falls back to collecting the rows that can still
 * be read. Database failures are otherwise returned to the caller as errors.
 */
#include "lomira_ai_chat/chat_db/conversation.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "ai/api/content_json.h"
#include "chat_db/values.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/paths.h"
#include "xdb/damage.h"
#include "lomira_ai_chat/xsql/iden.h"
#include "lomira_ai_chat/xsql/row.h"
#include "xlog/xlog.h"
#include "xstd/co_try.h"

namespace lomira_ai_chat::chat_db {

using detail::flag_value;
using detail::run_update;
using detail::text_value;
using xdb::Statement;
using zuda::future::Future;

namespace {

// An id that cannot be read becomes 0, which sorts last among rows with equal dates.
std::int64_t id_of(const xdb::Row& row) {
  return xsql::get_iden<std::int64_t>(row, xsql::Conversations::Id).value_or(0);
}

// As the list is ordered: the latest updated first, the highest id first
// among equals.
std::vector<xdb::Row> sorted_newest_first(std::vector<xdb::Row> rows) {
  // Dates are compared as text. A missing or unreadable one counts as the empty string, so its row
  // comes after all dated ones.
  const auto updated = [](const xdb::Row& row) {
    return xsql::try_get_iden<std::string>(row, xsql::Conversations::UpdatedAt).value_or(std::string());
  };
  std::ranges::stable_sort(rows, [&](const xdb::Row& a, const xdb::Row& b) {
    const std::string left = updated(a), right = updated(b);
    if (left != right) return left > right;
    return id_of(a) > id_of(b);
  });
  return rows;
}

// A column name cannot be a bound parameter, so it is formatted into the SQL text. Pass only fixed
// column names, as the callers below do, and never outside input; the flag and the id are bound.
Future<xstd::Result<void>> update_flag(xdb::Queries queries, std::string_view column, std::int64_t id,
                                       bool flag) {
  auto statement =
      Statement(fmt::format(R"(UPDATE "conversations" SET "{}" = ? WHERE "conversations"."id" = ?)", column))
          .bind(flag_value(flag))
          .bind(id);
  co_return co_await run_update(queries, std::move(statement));
}

// Shared by the normal read and the salvage, so both give rows that conversation_preview_from_row
// can convert. Both literals end in a space because a WHERE clause is appended directly.
constexpr std::string_view kPreviewColumns =
    R"(SELECT "id", "name", "provider_id", "is_pinned", "is_temporary", "is_web_search_enabled", "updated_at" )"
    R"(FROM "conversations" )";
// NULL counts as not temporary: a plain comparison with FALSE would drop the rows where the flag
// was never set.
constexpr std::string_view kNotTemporary =
    R"(("conversations"."is_temporary" IS NULL OR "conversations"."is_temporary" = FALSE))";

std::filesystem::path ok_path() { return MAIN_DB_PATH().value_or(std::filesystem::path()); }


// The previews a damaged file still gives, read in id order around the pages
// that do not parse: a read that meets one is taken again row by row up to
// it, then the first id readable past it is sought with growing steps. Only
// the rows on a damaged page are lost (and those past it up to the first
// step that lands beyond it). Newest first, as the whole list is.
Future<xstd::Result<std::vector<xdb::Row>>> salvage_previews(xdb::Connection connection) {
  constexpr std::int64_t kChunk = 200;
  // Past any id: the ids come from AUTOINCREMENT and stay below 2^62 here.
  constexpr std::int64_t kFurthestStep = std::int64_t{1} << 62;
  // Three values carry the state: the rows kept so far, the id below which everything is done, and
  // the size of the next read. Each pass either moves the id forward, shrinks the read to one row,
  // or ends the loop.
  std::vector<xdb::Row> kept;
  std::int64_t after = 0;
  std::int64_t chunk = kChunk;
  for (;;) {
    auto rows = co_await connection.fetch_all(
        Statement(std::string(kPreviewColumns) + R"(WHERE "id" > ? ORDER BY "id" LIMIT ?)").bind(after).bind(chunk));
    if (rows) {
      if (rows->empty()) break;
      // Moves on past temporary rows too, since the filter below works on rows already read.
      after = id_of(rows->back());
      for (auto& row : *rows) {
        // The same rule as kNotTemporary, applied in code: a flag that is NULL or cannot be read
        // keeps the row.
        const auto temporary = xsql::try_get_iden<bool>(row, xsql::Conversations::IsTemporary);
        if (!temporary || !*temporary) kept.push_back(std::move(row));
      }
      // Goes back to the full size after every success. Close to a damaged page, reads therefore
      // alternate: 200 rows fail, one row succeeds, 200 are tried again.
      chunk = kChunk;
      continue;
    }
    if (chunk > 1) {
      chunk = 1;  // up to the damaged page, row by row
      continue;
    }
    // The next row is on a damaged page: find the first one readable past it.
    bool found = false;
    // Steps double from 1. Say the last good id is 250 and rows 251 to 260 cannot be read: the
    // probes past 251, 252, 254 and 258 fail, and the one past 266 finds 267. Rows 261 to 266 are
    // skipped along the way. With ids below 2^62 and steps of at most 2^61, the sum stays within
    // 64 bits.
    for (std::int64_t step = 1; step < kFurthestStep && !found; step *= 2) {
      auto next = co_await connection.fetch_optional(
          Statement(R"(SELECT "id" FROM "conversations" WHERE "id" > ? ORDER BY "id" LIMIT 1)").bind(after + step));
      // A failed probe landed on damage again, so the next one jumps further.
      if (!next) continue;
      // The probe worked but found no row beyond it: the end of the table, so what was kept is the
      // result.
      if (!*next) co_return sorted_newest_first(std::move(kept));
      // One less than the id found, because the next read asks for ids greater than this and has
      // to include that row.
      after = id_of(**next) - 1;
      found = true;
    }
    // No probe succeeded at any distance. The rows gathered so far are still returned as a
    // success, not an error.
    if (!found) break;
  }
  co_return sorted_newest_first(std::move(kept));
}

}  // namespace

Future<xstd::Result<std::vector<xmodels::ConversationPreview>>> read_conversation_previews() {
  constexpr std::string_view kTarget = "lomira_ai_chat::xdb::conversation::read_conversation_previews";
  XLOG_DEBUG_T(kTarget, "read_conversation_previews");
  auto connection = co_await MAIN_DB.acquire();
  XCO_TRY(connection);
  auto rows = co_await connection->fetch_all(Statement(std::string(kPreviewColumns) +
                                                       R"(WHERE )" + std::string(kNotTemporary) +
                                                       R"( ORDER BY "updated_at" DESC, "id" DESC)"));
  // Both conditions are needed: a read that fails while the file shows no damage keeps its error,
  // which is returned below.
  if (!rows && xdb::damage_of(ok_path()) != xdb::Damage::None) {
    XLOG_WARN_T(kTarget, "the conversations are read around the damaged pages");
    // Gives the connection away, so it cannot be used after this line. The salvaged rows take the
    // place of the failed result and follow the normal path, which makes a partial list look like
    // a full one to the caller; only the warning tells them apart.
    rows = co_await salvage_previews(std::move(*connection));
  }
  XCO_TRY(rows);
  XLOG_DEBUG_T(kTarget, "read_conversation_previews, rows.len={}", rows->size());
  co_return detail::records_from_rows(std::move(*rows), &xmodels::conversation_preview_from_row);
}

// Matches only rows where the flag is set; those with NULL belong to the preview list instead.
Future<xstd::Result<std::vector<std::int64_t>>> read_temporary_conversation_ids() {
  constexpr std::string_view kTarget = "lomira_ai_chat::xdb::conversation::read_temporary_conversations";
  XLOG_DEBUG_T(kTarget, "read_temporary_conversation_ids");
  auto connection = co_await MAIN_DB.acquire();
  XCO_TRY(connection);
  auto rows = co_await connection->fetch_all(
      Statement(R"(SELECT "id" FROM "conversations" WHERE "conversations"."is_temporary" = TRUE )"
                R"(ORDER BY "updated_at" DESC, "id" DESC)"));
  XCO_TRY(rows);
  XLOG_DEBUG_T(kTarget, "rows.len={}", rows->size());
  std::vector<std::int64_t> ids;
  ids.reserve(rows->size());
  for (const auto& row : *rows) {
    // Unlike in the sort above, an unreadable id is an error here and ends the read, so no made-up
    // id reaches the caller.
    auto id = xsql::get_iden<std::int64_t>(row, xsql::Conversations::Id);
    XCO_TRY(id);
    ids.push_back(*id);
  }
  co_return ids;
}

// Inserts the row and gets its id back from the same statement, with no second query. The name is
// not among the columns written; name_unnamed_conversation can fill it in later, as long as it is
// NULL.
Future<xstd::Result<std::int64_t>> create_conversation(xdb::Queries queries,
                                                       std::optional<xstd::SharedString> provider_id,
                                                       std::optional<bool> is_temporary,
                                                       std::optional<bool> is_web_search_enabled) {
  XLOG_DEBUG_T("lomira_ai_chat::xdb::conversation::create_conversation", "create_conversation, provider_id={}",
               provider_id ? fmt::format("Some({:?})", *provider_id) : std::string("None"));
  auto statement = Statement(R"(INSERT INTO "conversations" ("provider_id", "is_temporary", "is_web_search_enabled") )"
                             R"(VALUES (?, ?, ?) RETURNING "id")")
                       .bind(text_value(provider_id))
                       .bind(flag_value(is_temporary))
                       .bind(flag_value(is_web_search_enabled));
  auto row = co_await queries.fetch_one(std::move(statement));
  XCO_TRY(row);
  co_return xsql::get_iden<std::int64_t>(*row, xsql::Conversations::Id);
}

// Overwrites whatever name is there. Use name_unnamed_conversation where an existing name has to
// be kept.
Future<xstd::Result<void>> update_conversation_name(xdb::Queries queries, std::int64_t id, std::string name) {
  auto statement = Statement(R"(UPDATE "conversations" SET "name" = ? WHERE "conversations"."id" = ?)")
                       .bind(std::move(name))
                       .bind(id);
  co_return co_await run_update(queries, std::move(statement));
}

// The test for a missing name and the write are one statement, so a name set in the meantime is
// not overwritten.
Future<xstd::Result<bool>> name_unnamed_conversation(xdb::Queries queries, std::int64_t id, std::string name) {
  auto statement = Statement(R"(UPDATE "conversations" SET "name" = ? )"
                             R"(WHERE "conversations"."id" = ? AND "conversations"."name" IS NULL)")
                       .bind(std::move(name))
                       .bind(id);
  auto done = co_await queries.execute(std::move(statement));
  XCO_TRY(done);
  // False means nothing was written: the conversation already has a name, or no row has this id.
  co_return done->rows_affected == 1;
}

// Passing no provider is allowed and goes through text_value like any other value.
Future<xstd::Result<void>> update_conversation_provider_id(xdb::Queries queries, std::int64_t id,
                                                           std::optional<xstd::SharedString> provider_id) {
  auto statement = Statement(R"(UPDATE "conversations" SET "provider_id" = ? WHERE "conversations"."id" = ?)")
                       .bind(text_value(provider_id))
                       .bind(id);
  co_return co_await run_update(queries, std::move(statement));
}

Future<xstd::Result<void>> update_conversation_is_pinned(xdb::Queries queries, std::int64_t id, bool flag) {
  co_return co_await update_flag(queries, "is_pinned", id, flag);
}

Future<xstd::Result<void>> update_conversation_is_temporary(xdb::Queries queries, std::int64_t id, bool flag) {
  co_return co_await update_flag(queries, "is_temporary", id, flag);
}

Future<xstd::Result<void>> update_conversation_is_web_search_enabled(xdb::Queries queries, std::int64_t id,
                                                                     bool flag) {
  co_return co_await update_flag(queries, "is_web_search_enabled", id, flag);
}

// Deletes a conversation and returns the paths of the files its messages refer to. No file is
// touched here: removing them is left to the caller, who gets the paths only once the commit has
// succeeded. An error therefore never comes with a list of files to remove.
Future<xstd::Result<std::vector<xstd::SharedString>>> delete_conversation(xdb::Connection connection,
                                                                          std::int64_t id) {
  XLOG_DEBUG_T("lomira_ai_chat::xdb::conversation::delete_conversation", "delete_conversation, conversation_id={}", id);
  auto transaction = co_await connection.begin();
  XCO_TRY(transaction);
  // Take the write lock before reading: a transaction that read first could
  // not write after another deletion committed (its snapshot is stale), so
  // two deletions at once would fail one of them.
  auto locked = co_await transaction->execute(Statement(R"(DELETE FROM "conversations" WHERE 0)"));
  XCO_TRY(locked);
  // Only a stored parts list can name a file.
  auto rows = co_await transaction->fetch_all(
      Statement(
          R"(SELECT "messages"."content" FROM "messages" JOIN "threads" ON "messages"."thread_id" = "threads"."id" )"
          R"(WHERE "threads"."conversation_id" = ? AND "messages"."content" LIKE '[%' ORDER BY "messages"."id")")
          .bind(id));
  XCO_TRY(rows);
  // Collected before the delete, because the query finds them through the conversation's threads
  // and messages. A file named in two messages is listed twice.
  std::vector<xstd::SharedString> paths;
  for (const auto& row : *rows) {
    const auto text = xsql::try_get_iden<std::string>(row, xsql::Messages::Content);
    if (!text) continue;
    // The LIKE filter looks only at the first character. Plain text such as "hello" never gets
    // here, while "[note] call back" does and is dropped because it is not a parts list.
    auto content = ai::api::content_from_json(*text);
    if (!content) continue;  // not ours to read: it names no file we wrote
    const auto* parts = std::get_if<ai::api::Content::Parts>(&content->form());
    if (parts == nullptr) continue;
    for (const auto& part : *parts) {
      // Parts of other kinds are passed over; only a file part carries a path to report.
      if (const auto* file = std::get_if<ai::api::File>(&part)) paths.push_back(file->path);
    }
  }
  auto deleted = co_await transaction->execute(
      Statement(R"(DELETE FROM "conversations" WHERE "conversations"."id" = ?)").bind(id));
  XCO_TRY(deleted);
  // Committing uses up the transaction. If it fails, the error is returned and the collected paths
  // are dropped.
  auto committed = co_await std::move(*transaction).commit();
  XCO_TRY(committed);
  co_return paths;
}

}  // namespace lomira_ai_chat::chat_db
