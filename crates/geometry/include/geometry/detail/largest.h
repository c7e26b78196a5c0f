#pragma once

#include <initializer_list>

namespace geometry::detail {

// The largest of four values in the unit's ordering, keeping the current one
// only while it is strictly greater, so among equal values the later wins.
template <typename T>
constexpr T largest_of(const T& first, const T& second, const T& third, const T& fourth) {
  T largest = first;
  for (const T* next : {&second, &third, &fourth}) {
    if (!(largest > *next)) largest = *next;
  }
  return largest;
}

}  // namespace geometry::detail
