#pragma once

// One row of a query result: the values of one result line, found by column
// name, and decoded into C++ types with fixed rules.
//
// Decoding checks the value's storage class before anything else; a NULL
// skips that check:
//
//   type                       accepted class            a NULL gives
//   std::int64_t               INTEGER                   0
//   double                     REAL                      0.0
//   bool                       INTEGER (non-zero: true)  false
//   std::string                TEXT (valid UTF-8)        ""
//   Blob                       BLOB                      no bytes
//   std::optional<each above>  as above                  none
//
// Any other class is an error such as "INTEGER where TEXT is expected", so a
// file changed by another tool gives an error, never a wrong value.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xdb/value.h"
#include "xstd/error.h"

namespace xdb {

namespace detail {
template <typename T>
concept PlainDecodable = std::same_as<T, std::int64_t> || std::same_as<T, double> || std::same_as<T, bool> ||
                         std::same_as<T, std::string> || std::same_as<T, Blob>;
template <typename T>
inline constexpr bool is_optional_decodable = false;
template <typename T>
inline constexpr bool is_optional_decodable<std::optional<T>> = PlainDecodable<T>;
}  // namespace detail

// The types a value decodes to.
template <typename T>
concept Decodable = detail::PlainDecodable<T> || detail::is_optional_decodable<T>;

// Decodes `value` under the rules above.
template <Decodable T>
xstd::Result<T> decode(const Value& value);

class Row {
 public:
  // Column names are shared by every row of one result.
  Row(std::shared_ptr<const std::vector<std::string>> columns, std::vector<Value> values)
      : columns_(std::move(columns)), values_(std::move(values)) {}

  std::size_t size() const { return values_.size(); }
  std::string_view column_name(std::size_t index) const { return (*columns_)[index]; }
  const Value& value(std::size_t index) const { return values_[index]; }

  // The index of the first column named `name`, or none when the statement
  // did not select it.
  std::optional<std::size_t> find(std::string_view name) const;

  // The column named `name`, decoded: an error when it was not selected or
  // its value does not decode to T.
  template <Decodable T>
  xstd::Result<T> get(std::string_view name) const {
    const auto index = find(name);
    if (!index) return missing_column(name);
    return xstd::context(decode<T>(values_[*index]), column_context(name));
  }

 private:
  static std::unexpected<xstd::Error> missing_column(std::string_view name);
  static std::string column_context(std::string_view name);

  std::shared_ptr<const std::vector<std::string>> columns_;
  std::vector<Value> values_;
};

}  // namespace xdb
