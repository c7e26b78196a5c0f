#pragma once

// Pixel swaps from the RGBA byte order of decoders and rasterisers to the
// BGRA order with straight alpha that the atlas and the renderer take. Each
// works in place on 4-byte pixels R, G, B, A.

#include <cstdint>
#include <span>

#include "xstd/error.h"

namespace color {

// Exchanges the first and third byte of every pixel. A length that is not a
// multiple of 4 is an error and leaves the buffer untouched.
xstd::Result<void> swap_rgba_to_bgra(std::span<std::uint8_t> pixels);

// The same for premultiplied RGBA: each pixel is swapped, then its colour
// bytes are divided by its alpha (clamped to 0..255, truncated), so the
// result is straight BGRA. Pixels with alpha 0 are only swapped. A length
// that is not a multiple of 4 is an error and leaves the buffer untouched.
xstd::Result<void> swap_rgba_to_bgra_pa(std::span<std::uint8_t> pixels);

// The premultiplied swap for one pixel. Fewer than 4 bytes is a programming
// error and stops the program; bytes past the fourth are left alone.
void swap_rgba_pa_to_bgra(std::span<std::uint8_t> pixel);

}  // namespace color
