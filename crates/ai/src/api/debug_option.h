#pragma once

// The debug form of an optional field: "None", or "Some(" + the value's debug
// form + ")". Floats use the shortest text that reads back ("0.5", "1.0").

#include <optional>
#include <string>

#include <fmt/core.h>

#include "xstd/number_text.h"

namespace ai::api::detail {

template <typename T>
std::string debug_option(const std::optional<T>& value) {
  if (!value) return "None";
  if constexpr (std::is_floating_point_v<T>) {
    return "Some(" + xstd::format_float(*value, xstd::FloatStyle::Debug) + ")";
  } else if constexpr (std::is_integral_v<T>) {
    return fmt::format("Some({})", *value);
  } else {
    return fmt::format("Some({:?})", *value);
  }
}

}  // namespace ai::api::detail
