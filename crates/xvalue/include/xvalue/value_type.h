#pragma once

// The kinds of typed values a table column can hold.

#include <cstdint>
#include <string_view>

namespace xvalue {

enum class ValueType : std::uint8_t {
  I16,
  I32,
  I64,
  F32,
  F64,
  Uuid,
  Date,
  Time,
  Timetz,
  Timestamp,
  Timestamptz,
  Varchar,
  Text,
  Boolean,
  Unknown,
};

// The kind's name as declared: "I16", "Timestamptz", "Unknown", ...
std::string_view value_type_name(ValueType type);

}  // namespace xvalue
