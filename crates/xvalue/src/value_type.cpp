/*
 * Looks a kind's name up by its enumerator's number, so the table must keep the enum's order.
 */
#include "xvalue/value_type.h"

#include <array>

namespace xvalue {

std::string_view value_type_name(ValueType type) {
  static constexpr std::array<std::string_view, 15> names = {
      "I16",    "I32",       "I64",         "F32",     "F64",  "Uuid",    "Date",    "Time",
      "Timetz", "Timestamp", "Timestamptz", "Varchar", "Text", "Boolean", "Unknown",
  };
  // A number above 14 throws std::out_of_range.
  return names.at(static_cast<std::size_t>(type));
}

}  // namespace xvalue
