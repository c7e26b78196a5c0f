#pragma once

// One SQLite value: what a statement binds and what a result row holds.
// Its storage class is SQLite's: NULL, INTEGER, REAL, TEXT or BLOB.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace xdb {

using Blob = std::vector<std::uint8_t>;

enum class StorageClass : std::uint8_t { Null, Integer, Real, Text, Blob };

// "NULL", "INTEGER", "REAL", "TEXT" or "BLOB".
std::string_view name(StorageClass storage_class);

class Value {
 public:
  // NULL.
  Value() = default;
  Value(std::nullopt_t) {}
  Value(std::int64_t integer) : value_(integer) {}
  Value(int integer) : value_(std::int64_t{integer}) {}
  // Stored as the INTEGER 1 or 0.
  Value(bool flag) : value_(std::int64_t{flag ? 1 : 0}) {}
  Value(double real) : value_(real) {}
  Value(std::string text) : value_(std::move(text)) {}
  Value(std::string_view text) : value_(std::string(text)) {}
  Value(const char* text) : value_(std::string(text)) {}
  Value(Blob bytes) : value_(std::move(bytes)) {}
  // NULL when empty.
  template <typename T>
  Value(std::optional<T> value) {
    if (value) *this = Value(std::move(*value));
  }

  StorageClass storage_class() const { return static_cast<StorageClass>(value_.index()); }
  bool is_null() const { return storage_class() == StorageClass::Null; }

  // The value of its storage class; call only for that class.
  std::int64_t integer() const { return std::get<std::int64_t>(value_); }
  double real() const { return std::get<double>(value_); }
  const std::string& text() const { return std::get<std::string>(value_); }
  const Blob& blob() const { return std::get<Blob>(value_); }

  friend bool operator==(const Value&, const Value&) = default;

 private:
  // In the order of StorageClass.
  std::variant<std::monostate, std::int64_t, double, std::string, Blob> value_;
};

}  // namespace xdb
