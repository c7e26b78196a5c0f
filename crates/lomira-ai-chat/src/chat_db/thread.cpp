#include "lomira_ai_chat/chat_db/thread.h"

#include <string>
#include <utility>

#include "chat_db/values.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "xlog/xlog.h"
#include "xstd/co_try.h"

namespace lomira_ai_chat::chat_db {

using detail::effort_value;
using detail::run_update;
using detail::text_value;
using xdb::Statement;
using zuda::future::Future;

namespace {

constexpr std::string_view kInsertColumns =
    R"(INSERT INTO "threads" ("conversation_id", "provider_id", "model_id", "reasoning_effort", "system_prompt", )"
    R"("message_context_limit", "output_token_limit", "temperature", "presence_penalty", "frequency_penalty", )"
    R"("top_p", "top_k") )";

// The conversation id and the settings, in the order of kInsertColumns.
Statement bind_thread(Statement statement, std::int64_t conversation_id, const xmodels::TransientThread& thread) {
  return std::move(statement)
      .bind(conversation_id)
      .bind(text_value(thread.provider_id))
      .bind(text_value(thread.model_id))
      .bind(effort_value(thread.reasoning_effort))
      .bind(text_value(thread.system_prompt))
      .bind(thread.message_context_limit)
      .bind(thread.output_token_limit)
      .bind(thread.temperature)
      .bind(thread.presence_penalty)
      .bind(thread.frequency_penalty)
      .bind(thread.top_p)
      .bind(thread.top_k);
}

}  // namespace

Future<xstd::Result<std::int64_t>> create_thread(xdb::Queries queries, std::int64_t conversation_id,
                                                 xmodels::TransientThread thread) {
  auto statement = bind_thread(
      Statement(std::string(kInsertColumns) + R"(VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING "id")"),
      conversation_id, thread);
  co_return co_await detail::run_insert(queries, std::move(statement));
}

Future<xstd::Result<std::int64_t>> create_thread_below_limit(xdb::Queries queries,
                                                             std::int64_t conversation_id,
                                                             xmodels::TransientThread thread) {
  // One statement is one transaction that takes the write lock before it
  // counts, so the count cannot go stale before the insert.
  auto statement = bind_thread(Statement(std::string(kInsertColumns) +
                                         R"(SELECT ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? )"
                                         R"(WHERE (SELECT count(*) FROM "threads" )"
                                         R"(WHERE "threads"."conversation_id" = ?) < ? RETURNING "id")"),
                               conversation_id, thread)
                       .bind(conversation_id)
                       .bind(kMaxThreads);
  auto row = co_await queries.fetch_optional(std::move(statement));
  XCO_TRY(row);
  if (!*row) co_return std::unexpected(xstd::Error(std::string(kThreadLimitReached)));
  co_return (*row)->get<std::int64_t>("id");
}

Future<xstd::Result<std::int64_t>> count_threads_by_conversation_id(xdb::Queries queries,
                                                                    std::int64_t conversation_id) {
  auto row = co_await queries.fetch_one(
      Statement(R"(SELECT count(*) AS "count" FROM "threads" WHERE "threads"."conversation_id" = ?)")
          .bind(conversation_id));
  XCO_TRY(row);
  co_return row->get<std::int64_t>("count");
}

Future<xstd::Result<std::vector<xdb::Row>>> read_thread_rows_by_conversation_id(xdb::Queries queries,
                                                                             std::int64_t conversation_id) {
  co_return co_await queries.fetch_all(
      Statement(R"(SELECT "id", "conversation_id", "provider_id", "model_id", "message_context_limit", )"
                R"("system_prompt", "reasoning_effort", "output_token_limit", "temperature", "presence_penalty", )"
                R"("frequency_penalty", "top_p", "top_k" FROM "threads" WHERE "threads"."conversation_id" = ? )"
                R"(ORDER BY "id" LIMIT 10)")
          .bind(conversation_id));
}

Future<xstd::Result<void>> update_thread(xdb::Queries queries, xmodels::Thread thread) {
  auto statement =
      Statement(R"(UPDATE "threads" SET "provider_id" = ?, "model_id" = ?, "message_context_limit" = ?, )"
                R"("system_prompt" = ?, "output_token_limit" = ?, "temperature" = ?, "presence_penalty" = ?, )"
                R"("frequency_penalty" = ?, "top_p" = ?, "top_k" = ?, "reasoning_effort" = ? )"
                R"(WHERE "threads"."id" = ?)")
          .bind(text_value(thread.provider_id))
          .bind(text_value(thread.model_id))
          .bind(thread.message_context_limit)
          .bind(text_value(thread.system_prompt))
          .bind(thread.output_token_limit)
          .bind(thread.temperature)
          .bind(thread.presence_penalty)
          .bind(thread.frequency_penalty)
          .bind(thread.top_p)
          .bind(thread.top_k)
          .bind(effort_value(thread.reasoning_effort))
          .bind(thread.id);
  co_return co_await run_update(queries, std::move(statement));
}

Future<xstd::Result<void>> update_thread_provider_id_model_id(xdb::Queries queries, std::int64_t id,
                                                              xstd::SharedString provider_id,
                                                              xstd::SharedString model_id) {
  auto statement = Statement(R"(UPDATE "threads" SET "provider_id" = ?, "model_id" = ? WHERE "threads"."id" = ?)")
                       .bind(std::string_view(provider_id))
                       .bind(std::string_view(model_id))
                       .bind(id);
  co_return co_await run_update(queries, std::move(statement));
}

Future<xstd::Result<void>> delete_thread(xdb::Queries queries, std::int64_t id) {
  XLOG_DEBUG_T("lomira_ai_chat::xdb::thread::delete_thread", "delete_thread, thread_id={}", id);
  co_return co_await run_update(queries, Statement(R"(DELETE FROM "threads" WHERE "threads"."id" = ?)").bind(id));
}

}  // namespace lomira_ai_chat::chat_db
