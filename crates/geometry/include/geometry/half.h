#pragma once

#include <concepts>

namespace geometry {

// A value halved in its own unit.
template <typename T>
concept Half = requires(const T& value) {
  { value.half() } -> std::same_as<T>;
};

}  // namespace geometry
