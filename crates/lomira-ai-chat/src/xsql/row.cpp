/*
 * Finds a row's value by column name and words the failures for a column that was not selected or
 * could not be read.
 */
#include "lomira_ai_chat/xsql/row.h"

#include <fmt/format.h>

#include "xlog/fatal.h"

namespace lomira_ai_chat::xsql::detail {

// Null means the row has no such column; the pointer refers into `row`.
const xdb::Value* find_value(const xdb::Row& row, std::string_view column) {
  const auto index = row.find(column);
  return index ? &row.value(*index) : nullptr;
}

void not_selected(std::string_view table, std::string_view column) {
  xlog::fatal(fmt::format("the statement does not select {}.{}", table, column));
}

xstd::Error reading(xstd::Error error, std::string_view table, std::string_view column) {
  return std::move(error).context(fmt::format("reading {}.{}", table, column));
}

}  // namespace lomira_ai_chat::xsql::detail
