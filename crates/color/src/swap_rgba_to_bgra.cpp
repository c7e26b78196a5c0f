/*
 * Reorders pixels in place; both premultiplied functions share one per-pixel helper, and the
 * whole-buffer functions check the length before they write anything.
 */
#include "color/swap_rgba_to_bgra.h"

#include <algorithm>
#include <string>
#include <utility>

#include "xlog/fatal.h"

namespace color {
namespace {

void unpremultiply_pixel(std::uint8_t* pixel) {
  std::swap(pixel[0], pixel[2]);
  const std::uint8_t alpha = pixel[3];
  if (alpha == 0) return;
  // Alpha 128 gives a coverage of about 0.502, so a colour byte of 100 becomes about 199.2 and is
  // stored as 199.
  const float coverage = static_cast<float>(alpha) / 255.0f;
  for (int channel = 0; channel < 3; ++channel) {
    // A colour byte larger than its alpha would exceed 255, and casting such a float to a byte is
    // undefined, so the clamp precedes the cast.
    pixel[channel] = static_cast<std::uint8_t>(std::clamp(static_cast<float>(pixel[channel]) / coverage, 0.0f, 255.0f));
  }
}

}  // namespace

xstd::Result<void> swap_rgba_to_bgra(std::span<std::uint8_t> pixels) {
  if (pixels.size() % 4 != 0) return xstd::fail("swap_r_and_b value must be a multiple of 4");
  for (std::size_t i = 0; i < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
  return {};
}

xstd::Result<void> swap_rgba_to_bgra_pa(std::span<std::uint8_t> pixels) {
  if (pixels.size() % 4 != 0) return xstd::fail("swap_r_and_b_pa color must be a multiple of 4");
  for (std::size_t i = 0; i < pixels.size(); i += 4) unpremultiply_pixel(&pixels[i]);
  return {};
}

void swap_rgba_pa_to_bgra(std::span<std::uint8_t> pixel) {
  if (pixel.size() < 4) {
    xlog::fatal("index out of range: a pixel has 4 bytes, this one " + std::to_string(pixel.size()));
  }
  unpremultiply_pixel(pixel.data());
}

}  // namespace color
