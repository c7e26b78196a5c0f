#pragma once

#include <concepts>

namespace geometry {

// A value with its sign flipped (for floats, the sign bit: 0 becomes −0).
template <typename T>
concept Negate = requires(const T& value) {
  { value.negate() } -> std::same_as<T>;
};

}  // namespace geometry
