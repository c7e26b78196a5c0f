/*
 * Turns the values of a row into C++ types without converting between storage classes: an integer
 * where a double is asked for is an error, not a cast. decode() checks the class and settles NULL
 * for optionals, then decode_plain() takes the value out. Row's own functions look columns up by
 * name and word the errors.
 */
#include "xdb/row.h"

#include <fmt/format.h>

#include "xstd/shared_string.h"
#include "xstd/utf8.h"

namespace xdb {

std::string_view name(StorageClass storage_class) {
  switch (storage_class) {
    case StorageClass::Null: return "NULL";
    case StorageClass::Integer: return "INTEGER";
    case StorageClass::Real: return "REAL";
    case StorageClass::Text: return "TEXT";
    case StorageClass::Blob: return "BLOB";
  }
  // Reached for a value outside the enumeration.
  return "UNKNOWN";
}

namespace {

// bool shares INTEGER with the 64-bit integer because SQLite has no storage class for booleans.
template <typename T>
constexpr StorageClass expected_class() {
  if constexpr (std::same_as<T, std::int64_t> || std::same_as<T, bool>) return StorageClass::Integer;
  if constexpr (std::same_as<T, double>) return StorageClass::Real;
  if constexpr (std::same_as<T, std::string>) return StorageClass::Text;
  if constexpr (std::same_as<T, Blob>) return StorageClass::Blob;
}

// A value known to be of T's storage class, or NULL.
template <detail::PlainDecodable T>
xstd::Result<T> decode_plain(const Value& value) {
  // NULL becomes the type's empty value: 0, 0.0, false, an empty text or an empty blob. A caller
  // that must tell NULL from these asks for an optional.
  if (value.is_null()) return T{};
  if constexpr (std::same_as<T, std::int64_t>) return value.integer();
  // Each non-zero integer is true, so 2 and -1 both are.
  if constexpr (std::same_as<T, bool>) return value.integer() != 0;
  if constexpr (std::same_as<T, double>) return value.real();
  if constexpr (std::same_as<T, Blob>) return value.blob();
  if constexpr (std::same_as<T, std::string>) {
    // SQLite stores text without checking its encoding, so bytes that are not UTF-8 are caught
    // here.
    if (auto valid = xstd::utf8::validate(value.text()); !valid) return std::unexpected(std::move(valid).error());
    return value.text();
  }
}

// Strips one optional, so that T and std::optional<T> share the same class check and decoding.
template <typename T>
struct Plain {
  using type = T;
};
template <typename T>
struct Plain<std::optional<T>> {
  using type = T;
};

}  // namespace

template <Decodable T>
xstd::Result<T> decode(const Value& value) {
  using P = typename Plain<T>::type;
  constexpr StorageClass accepted = expected_class<P>();
  // A stored 1.5 read as an integer fails with "REAL where INTEGER is expected". NULL passes for
  // each type and is dealt with below.
  if (!value.is_null() && value.storage_class() != accepted) {
    return xstd::fail("{} where {} is expected", name(value.storage_class()), name(accepted));
  }
  if constexpr (std::same_as<T, P>) {
    return decode_plain<P>(value);
  } else {
    // Must come before decode_plain(), which would turn NULL into 0 and leave the optional holding
    // a value.
    if (value.is_null()) return T{};
    auto plain = decode_plain<P>(value);
    if (!plain) return std::unexpected(std::move(plain).error());
    return T(std::move(*plain));
  }
}

// The template's body is in this source file, so other sources can link only to the types listed
// here. A new type needs its two lines here and a branch in both expected_class() and
// decode_plain().
template xstd::Result<std::int64_t> decode<std::int64_t>(const Value&);
template xstd::Result<double> decode<double>(const Value&);
template xstd::Result<bool> decode<bool>(const Value&);
template xstd::Result<std::string> decode<std::string>(const Value&);
template xstd::Result<Blob> decode<Blob>(const Value&);
template xstd::Result<std::optional<std::int64_t>> decode<std::optional<std::int64_t>>(const Value&);
template xstd::Result<std::optional<double>> decode<std::optional<double>>(const Value&);
template xstd::Result<std::optional<bool>> decode<std::optional<bool>>(const Value&);
template xstd::Result<std::optional<std::string>> decode<std::optional<std::string>>(const Value&);
template xstd::Result<std::optional<Blob>> decode<std::optional<Blob>>(const Value&);

// Compares names exactly, case included. When two columns share a name, as in a join, the first
// one is found.
std::optional<std::size_t> Row::find(std::string_view name) const {
  for (std::size_t index = 0; index < columns_->size(); ++index) {
    if ((*columns_)[index] == name) return index;
  }
  return std::nullopt;
}

std::unexpected<xstd::Error> Row::missing_column(std::string_view name) {
  return xstd::fail("no column {} in the row", xstd::debug_quoted(name));
}

std::string Row::column_context(std::string_view name) {
  return fmt::format("reading column {}", xstd::debug_quoted(name));
}

}  // namespace xdb
