/*
 * Reads and writes the rows of the "threads" table, each tied to a conversation and holding eleven
 * settings. The column array, the placeholder list and the bind chain follow one order, which lets
 * the same helpers serve both inserts, the row read and the full update. Each function takes the
 * Queries to run on, so it can take part in a caller's transaction, as
 * store_conversation_and_threads does. The inserts answer the new row's id, and database errors
 * come back in the Result.
 */
#include "lomira_ai_chat/chat_db/thread.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "chat_db/values.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/xsql/iden.h"
#include "xlog/xlog.h"
#include "xstd/co_try.h"

namespace lomira_ai_chat::chat_db {

using detail::effort_value;
using detail::run_update;
using detail::text_value;
using xdb::Statement;
using zuda::future::Future;

namespace {

using xsql::Threads;

// The eleven settings' columns, in the one order the statements here name
// and bind them.
constexpr std::array kThreadSettingColumns = {
    Threads::ProviderId,
    Threads::ModelId,
    Threads::ReasoningEffort,
    Threads::SystemPrompt,
    Threads::MessageContextLimit,
    Threads::OutputTokenLimit,
    Threads::Temperature,
    Threads::PresencePenalty,
    Threads::FrequencyPenalty,
    Threads::TopP,
    Threads::TopK,
};

// The settings' quoted names joined by commas, each followed by `suffix`:
// `"provider_id", …` or `"provider_id" = ?, …`.
std::string thread_setting_columns(std::string_view suffix = {}) {
  std::string list;
  for (const Threads column : kThreadSettingColumns) {
    // The separator goes before each column but the first, so the list never ends in a comma.
    if (!list.empty()) list += ", ";
    list += xsql::quoted(column);
    list += suffix;
  }
  return list;
}

// The insert of one thread, up to its values; the values are the conversation
// id, then the settings.
std::string thread_insert() {
  // Stops after the column list and a space, so that either VALUES (...) or a SELECT with a
  // condition can follow.
  return fmt::format(R"(INSERT INTO "threads" ("conversation_id", {}) )", thread_setting_columns());
}

// "?, ?, …": one for the conversation id, one for each setting.
std::string thread_insert_placeholders() {
  // Eleven settings give twelve marks in all. The count follows the array, but the bind chain
  // below does not.
  std::string placeholders = "?";
  for (std::size_t i = 0; i < kThreadSettingColumns.size(); ++i) placeholders += ", ?";
  return placeholders;
}

// The settings of a stored or an unsaved thread, in kThreadSettingColumns'
// order.
Statement bind_thread_settings(Statement statement, const xmodels::TransientThread& settings) {
  // The marks are positional, so this chain must keep the array's order and length: a column added
  // to kThreadSettingColumns needs its bind at the same place here, or later values land in the
  // wrong columns.
  return std::move(statement)
      .bind(text_value(settings.provider_id))
      .bind(text_value(settings.model_id))
      .bind(effort_value(settings.reasoning_effort))
      .bind(text_value(settings.system_prompt))
      .bind(settings.message_context_limit)
      .bind(settings.output_token_limit)
      .bind(settings.temperature)
      .bind(settings.presence_penalty)
      .bind(settings.frequency_penalty)
      .bind(settings.top_p)
      .bind(settings.top_k);
}

// Binds the twelve values of thread_insert, the conversation id first because the insert names
// that column before the settings.
Statement bind_new_thread(Statement statement, std::int64_t conversation_id, const xmodels::TransientThread& thread) {
  return bind_thread_settings(std::move(statement).bind(conversation_id), thread);
}

}  // namespace

Future<xstd::Result<std::int64_t>> create_thread(xdb::Queries queries, std::int64_t conversation_id,
                                                 xmodels::TransientThread thread) {
  // Inserts without looking at how many threads the conversation has;
  // store_conversation_and_threads clamps its count beforehand.
  auto statement = bind_new_thread(
      Statement(fmt::format(R"({}VALUES ({}) RETURNING "id")", thread_insert(), thread_insert_placeholders())),
      conversation_id, thread);
  co_return co_await detail::run_insert(queries, std::move(statement));
}

// Adds a thread only while the conversation has fewer than kMaxThreads. The values come from a
// SELECT whose WHERE holds the count: once the count equals kMaxThreads the SELECT yields no row,
// so nothing is inserted and RETURNING gives nothing back. After the twelve insert values come two
// more binds, the conversation id again for the count and then the limit.
Future<xstd::Result<std::int64_t>> create_thread_below_limit(xdb::Queries queries,
                                                             std::int64_t conversation_id,
                                                             xmodels::TransientThread thread) {
  // One statement is one transaction that takes the write lock before it
  // counts, so the count cannot go stale before the insert.
  auto statement = bind_new_thread(Statement(fmt::format(R"({}SELECT {} )"
                                                         R"(WHERE (SELECT count(*) FROM "threads" )"
                                                         R"(WHERE "threads"."conversation_id" = ?) < ? RETURNING "id")",
                                                         thread_insert(), thread_insert_placeholders())),
                                   conversation_id, thread)
                       .bind(conversation_id)
                       .bind(kMaxThreads);
  // No row is an expected answer here, hence fetch_optional: a database error leaves through
  // XCO_TRY, while a missing row means the limit was reached.
  auto row = co_await queries.fetch_optional(std::move(statement));
  XCO_TRY(row);
  if (!*row) co_return std::unexpected(xstd::Error(std::string(kThreadLimitReached)));
  co_return (*row)->get<std::int64_t>("id");
}

Future<xstd::Result<std::int64_t>> count_threads_by_conversation_id(xdb::Queries queries,
                                                                    std::int64_t conversation_id) {
  // An aggregate without GROUP BY yields exactly one row, even when no thread matches, so
  // fetch_one fits and the count is then 0.
  auto row = co_await queries.fetch_one(
      Statement(R"(SELECT count(*) AS "count" FROM "threads" WHERE "threads"."conversation_id" = ?)")
          .bind(conversation_id));
  XCO_TRY(row);
  co_return row->get<std::int64_t>("count");
}

// Rows come in id order. The LIMIT is written into the statement and does not follow kMaxThreads.
Future<xstd::Result<std::vector<xdb::Row>>> read_thread_rows_by_conversation_id(xdb::Queries queries,
                                                                             std::int64_t conversation_id) {
  co_return co_await queries.fetch_all(
      Statement(fmt::format(R"(SELECT "id", "conversation_id", {} FROM "threads" )"
                            R"(WHERE "threads"."conversation_id" = ? ORDER BY "id" LIMIT 10)",
                            thread_setting_columns()))
          .bind(conversation_id));
}

Future<xstd::Result<void>> update_thread(xdb::Queries queries, xmodels::Thread thread) {
  // The id is bound last, as the twelfth value, because its mark stands after the eleven in SET.
  // The conversation id is not among the columns, so an update cannot move a thread to another
  // conversation.
  auto statement = bind_thread_settings(Statement(fmt::format(R"(UPDATE "threads" SET {} WHERE "threads"."id" = ?)",
                                                              thread_setting_columns(" = ?"))),
                                        thread.settings)
                       .bind(thread.id);
  co_return co_await run_update(queries, std::move(statement));
}

Future<xstd::Result<void>> update_thread_provider_id_model_id(xdb::Queries queries, std::int64_t id,
                                                              xstd::SharedString provider_id,
                                                              xstd::SharedString model_id) {
  // Changes the two columns together and leaves the other nine settings alone. Both are bound as
  // text, so this cannot set them back to NULL; update_thread can.
  auto statement = Statement(R"(UPDATE "threads" SET "provider_id" = ?, "model_id" = ? WHERE "threads"."id" = ?)")
                       .bind(std::string_view(provider_id))
                       .bind(std::string_view(model_id))
                       .bind(id);
  co_return co_await run_update(queries, std::move(statement));
}

Future<xstd::Result<void>> delete_thread(xdb::Queries queries, std::int64_t id) {
  XLOG_DEBUG_T("lomira_ai_chat::xdb::thread::delete_thread", "delete_thread, thread_id={}", id);
  // run_update passes on errors but not the number of changed rows, so deleting an id that matches
  // no row counts as success.
  co_return co_await run_update(queries, Statement(R"(DELETE FROM "threads" WHERE "threads"."id" = ?)").bind(id));
}

}  // namespace lomira_ai_chat::chat_db
