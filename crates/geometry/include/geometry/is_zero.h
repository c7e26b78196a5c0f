#pragma once

#include <concepts>

namespace geometry {

// Whether a value is zero in its own unit (−0 included).
template <typename T>
concept IsZero = requires(const T& value) {
  { value.is_zero() } -> std::same_as<bool>;
};

}  // namespace geometry
