#pragma once

#include <cstdint>

namespace geometry {

// What a length's number means. The three length kinds use a prefix of it:
// AbsoluteLength Pixels or Rems, DefiniteLength adds Fraction, Length adds Auto.
enum class LengthKind : std::uint8_t {
  Pixels = 0,
  Rems = 1,
  // Of the parent length: 1.0 is the whole parent.
  Fraction = 2,
  // Left to the layout engine; the number is 0.
  Auto = 3,
};

}  // namespace geometry
