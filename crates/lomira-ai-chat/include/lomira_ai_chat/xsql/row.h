#pragma once

// Typed reads of a result row's columns by identifier (iden.h), with the
// decoding rules of xdb/row.h:
//
//   auto id = get_iden<std::int64_t>(row, Prompts::Id);               // Result<int64_t>
//   auto name = try_get_iden<std::string>(row, Prompts::Name);        // optional<string>
//   auto role = get_iden_from_str<Role>(row, Messages::Role);         // Result<Result<Role>>
//
// - get_iden reads a column the statement selects. A value of another
//   storage class - a file edited by another tool - is an error naming
//   table, column and class; a column the statement does not select is a
//   fault of the statement and stops the program.
// - try_get_iden gives none for either; a NULL still decodes (to "" or
//   false, say), so none means "not selected or of another class".
// - get_iden_from_str reads the column as text as get_iden does, then
//   converts it with the `from_str(std::type_identity<T>, std::string_view)`
//   that argument-dependent lookup finds for T, which returns
//   xstd::Result<T>. The outer result is the read, the inner one the
//   conversion, which the caller resolves.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "lomira_ai_chat/xsql/iden.h"
#include "xdb/row.h"
#include "xstd/error.h"

namespace lomira_ai_chat::xsql {

namespace detail {
// The value of `column`, or none when the row does not hold it.
const xdb::Value* find_value(const xdb::Row& row, std::string_view column);
// Stops the program: the statement did not select `table`.`column`.
[[noreturn]] void not_selected(std::string_view table, std::string_view column);
xstd::Error reading(xstd::Error error, std::string_view table, std::string_view column);
}  // namespace detail

template <xdb::Decodable T, xsql::Iden E>
xstd::Result<T> get_iden(const xdb::Row& row, E iden) {
  const auto* value = detail::find_value(row, name(iden));
  if (value == nullptr) detail::not_selected(name(E::Table), name(iden));
  auto decoded = xdb::decode<T>(*value);
  if (!decoded) return std::unexpected(detail::reading(std::move(decoded).error(), name(E::Table), name(iden)));
  return decoded;
}

template <xdb::Decodable T, xsql::Iden E>
std::optional<T> try_get_iden(const xdb::Row& row, E iden) {
  const auto* value = detail::find_value(row, name(iden));
  if (value == nullptr) return std::nullopt;
  auto decoded = xdb::decode<T>(*value);
  if (!decoded) return std::nullopt;
  return std::move(*decoded);
}

template <typename T, xsql::Iden E>
  requires requires(std::string_view text) {
    { from_str(std::type_identity<T>{}, text) } -> std::same_as<xstd::Result<T>>;
  }
xstd::Result<xstd::Result<T>> get_iden_from_str(const xdb::Row& row, E iden) {
  auto text = get_iden<std::string>(row, iden);
  if (!text) return std::unexpected(std::move(text).error());
  return from_str(std::type_identity<T>{}, *text);
}

}  // namespace lomira_ai_chat::xsql
