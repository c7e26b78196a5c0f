#pragma once

// Forward declarations of the palette's types, for headers that only name them.

#include <cstdint>

namespace radix_colors {

enum class PaletteColor : std::uint8_t;  // one of the palette's 31 colours, in palette order
struct ColorScaleSet;                    // one colour's light, dark and alpha scales
struct ColorScales;                      // the whole palette: 31 sets and the black and white overlays

}  // namespace radix_colors
