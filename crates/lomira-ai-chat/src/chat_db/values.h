#pragma once

// What every statement module binds and runs, in one place: how optional
// values, flags, efforts, message content and provider ids are stored, and
// the run of an update whose changed-row count nobody looks at.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "ai/api/content.h"
#include "ai/api/content_json.h"
#include "ai/api/reasoning_effort.h"
#include "xdb/connection.h"
#include "xdb/value.h"
#include "xstd/co_try.h"
#include "xstd/error.h"
#include "xstd/shared_string.h"
#include "zuda/future/future.h"

namespace lomira_ai_chat::chat_db::detail {

// TRUE when set, NULL when cleared: FALSE is never stored.
inline xdb::Value flag_value(bool flag) { return flag ? xdb::Value(true) : xdb::Value(); }
inline xdb::Value flag_value(std::optional<bool> flag) { return flag_value(flag.value_or(false)); }

// The text, or NULL.
inline xdb::Value text_value(const std::optional<xstd::SharedString>& text) {
  if (!text) return {};
  return xdb::Value(std::string_view(*text));
}

// "ONE", "TWO" or "THREE", or NULL.
inline xdb::Value effort_value(std::optional<ai::api::ReasoningEffort> effort) {
  if (!effort) return {};
  return xdb::Value(ai::api::stored_form(*effort));
}

// The column provider_message_id is declared boolean: SQLite would turn an id
// such as "12345" into a number. A BLOB of the id's bytes is kept as it is.
inline xdb::Value provider_message_id_value(const std::optional<xstd::SharedString>& id) {
  if (!id) return {};
  const std::string_view bytes(*id);
  return xdb::Value(xdb::Blob(bytes.begin(), bytes.end()));
}

// The content's stored JSON, or NULL for none. A content that cannot be
// stored (a part not made into a file yet) is the writer's error: storing
// NULL instead would lose the reply without a word.
inline xstd::Result<xdb::Value> content_value(const std::optional<ai::api::Content>& content) {
  if (!content) return xdb::Value();
  auto json = ai::api::content_to_json(*content);
  if (!json) return std::unexpected(std::move(json).error());
  return xdb::Value(std::move(*json));
}

inline zuda::future::Future<xstd::Result<void>> run_update(xdb::Queries queries, xdb::Statement statement) {
  auto done = co_await queries.execute(std::move(statement));
  XCO_TRY(done);
  co_return xstd::Result<void>();
}

// The id RETURNING gave back.
inline zuda::future::Future<xstd::Result<std::int64_t>> run_insert(xdb::Queries queries,
                                                                   xdb::Statement statement) {
  auto row = co_await queries.fetch_one(std::move(statement));
  XCO_TRY(row);
  co_return row->get<std::int64_t>("id");
}

// Each row through `reader`, in order; the first error ends the conversion.
template <typename Record>
xstd::Result<std::vector<Record>> records_from_rows(const std::vector<xdb::Row>& rows,
                                                    xstd::Result<Record> (*reader)(const xdb::Row&)) {
  std::vector<Record> records;
  records.reserve(rows.size());
  for (const xdb::Row& row : rows) {
    auto record = reader(row);
    if (!record) return std::unexpected(std::move(record).error());
    records.push_back(std::move(*record));
  }
  return records;
}

}  // namespace lomira_ai_chat::chat_db::detail
