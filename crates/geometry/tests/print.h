#pragma once

// Lets GoogleTest print geometry values in their own text forms.

#include <ostream>
#include <type_traits>

#include <fmt/core.h>

#include "geometry/detail/format.h"

namespace geometry {

template <typename T>
  requires fmt::is_formattable<T>::value && detail::HasDebugForm<T>
void PrintTo(const T& value, std::ostream* out) {
  *out << fmt::format("{:?}", value);
}

template <typename T>
  requires fmt::is_formattable<T>::value && (!detail::HasDebugForm<T>)
void PrintTo(const T& value, std::ostream* out) {
  *out << fmt::format("{}", value);
}

}  // namespace geometry
