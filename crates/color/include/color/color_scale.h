#pragma once

// A twelve-step colour scale: one hue from the lightest background (step 1)
// through borders and solid fills (step 9) to high-contrast text (step 12).
// The palette's scales are built from fixed hex text by
// color_scale_from_static.

#include <array>
#include <cstddef>
#include <string_view>

#include "color/hsla.h"

namespace color {

struct ColorScale {
  std::array<Hsla, 12> steps{};

  // Step n, counted from 1 as designers count them; a step outside 1..12
  // stops the program.
  const Hsla& step(std::size_t n) const {
    if (n < 1 || n > 12) step_out_of_range(n);
    return steps[n - 1];
  }

  friend bool operator==(const ColorScale&, const ColorScale&) = default;

 private:
  [[noreturn]] static void step_out_of_range(std::size_t n);
};

// Twelve "#rrggbbaa" texts (any form Rgba::try_from reads), step 1 first. The
// texts are compiled into the program, so one that does not parse is a
// programming error: it stops the program with "color should be valid" and
// the parse error.
ColorScale color_scale_from_static(const std::array<std::string_view, 12>& texts);

}  // namespace color
