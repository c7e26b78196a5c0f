#pragma once

// The debug forms of framework records, written the way a reader of logs and
// test failures expects: "Name { field: value, other: Some(1.0) }".
//
//   DebugRecord(out, "UnderlineStyle")
//       .field("thickness", underline.thickness)
//       .field("color", underline.color)
//       .finish();
//
// Values: floats as their shortest round-trip text with ".0" for whole
// numbers, booleans as true and false, integers as they are, optionals as
// "Some(value)" or "None", lists as "[a, b]", everything else through its
// own "{:?}".
// finish() closes with " }" (or writes the bare name when there are no
// fields); finish_non_exhaustive() with ", .. }" (" { .. }" when empty), for
// records that leave fields out.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/core.h>

#include "xstd/number_text.h"

namespace zuda::util {

using FormatIterator = fmt::format_context::iterator;

inline FormatIterator write_text(FormatIterator out, std::string_view text) {
  return std::copy(text.begin(), text.end(), out);
}

template <typename T>
FormatIterator write_debug(FormatIterator out, const T& value);
template <typename T>
FormatIterator write_debug(FormatIterator out, const std::optional<T>& value);
template <typename T>
FormatIterator write_debug(FormatIterator out, const std::vector<T>& values);

template <typename T>
FormatIterator write_debug(FormatIterator out, const T& value) {
  if constexpr (std::is_floating_point_v<T>) {
    return write_text(out, xstd::format_float(value, xstd::FloatStyle::Debug));
  } else if constexpr (std::same_as<T, bool>) {
    return fmt::format_to(out, "{}", value);
  } else if constexpr (std::is_integral_v<T>) {
    return fmt::format_to(out, "{}", value);
  } else {
    return fmt::format_to(out, "{:?}", value);
  }
}

template <typename T>
FormatIterator write_debug(FormatIterator out, const std::optional<T>& value) {
  if (!value) return write_text(out, "None");
  out = write_text(out, "Some(");
  out = write_debug(out, *value);
  return write_text(out, ")");
}

template <typename T>
FormatIterator write_debug(FormatIterator out, const std::vector<T>& values) {
  out = write_text(out, "[");
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out = write_text(out, ", ");
    out = write_debug(out, values[i]);
  }
  return write_text(out, "]");
}

class DebugRecord {
 public:
  DebugRecord(FormatIterator out, std::string_view name) : out_(write_text(out, name)) {}

  template <typename T>
  DebugRecord& field(std::string_view name, const T& value) {
    out_ = write_text(out_, has_fields_ ? ", " : " { ");
    out_ = write_text(out_, name);
    out_ = write_text(out_, ": ");
    out_ = write_debug(out_, value);
    has_fields_ = true;
    return *this;
  }

  FormatIterator finish() { return has_fields_ ? write_text(out_, " }") : out_; }
  FormatIterator finish_non_exhaustive() { return write_text(out_, has_fields_ ? ", .. }" : " { .. }"); }

 private:
  FormatIterator out_;
  bool has_fields_ = false;
};

}  // namespace zuda::util
