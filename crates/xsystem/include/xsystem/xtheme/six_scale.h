#pragma once

// Six values of one type in order, levels 1 to 6 (the radix theme's shadow
// depths are one).

#include <array>
#include <cstddef>
#include <string>

#include "xlog/fatal.h"

namespace xsystem::xtheme {

template <typename T>
struct SixScale {
  std::array<T, 6> levels{};

  // Level n, counted from 1; a level outside 1..6 stops the program.
  const T& level(std::size_t n) const {
    if (n < 1 || n > 6) xlog::fatal("a six-level scale has levels 1 to 6, not " + std::to_string(n));
    return levels[n - 1];
  }

  friend bool operator==(const SixScale&, const SixScale&) = default;
};

}  // namespace xsystem::xtheme
