#pragma once

// The floats the unit tables probe edges with: infinity and both NaNs by their bits.

#include <bit>
#include <limits>

namespace geometry {

inline constexpr float inf = std::numeric_limits<float>::infinity();
inline const float nan = std::bit_cast<float>(0x7fc00000u);
inline const float negative_nan = std::bit_cast<float>(0xffc00000u);

}  // namespace geometry
