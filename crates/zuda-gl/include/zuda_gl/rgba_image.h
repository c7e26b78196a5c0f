#pragma once

// RgbaImage: pixels read back from the GPU or a PNG file: 8-bit red, green,
// blue and alpha, rows packed top row first.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "geometry/device_pixels.h"
#include "geometry/size.h"
#include "xstd/error.h"

namespace zuda_gl {

struct RgbaImage {
  geometry::Size<geometry::DevicePixels> size;
  std::vector<std::uint8_t> pixels;  // width × height × 4 bytes

  std::int32_t width() const { return size.width.value; }
  std::int32_t height() const { return size.height.value; }
  // The pixel at (x, y), which lies inside the image.
  std::array<std::uint8_t, 4> pixel(std::int32_t x, std::int32_t y) const {
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width()) + x) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
  }

  friend bool operator==(const RgbaImage&, const RgbaImage&) = default;
};

// Encodes the image as an 8-bit RGBA PNG.
xstd::Result<std::vector<std::uint8_t>> encode_png(const RgbaImage& image);
// Decodes a PNG of any colour type into 8-bit RGBA.
xstd::Result<RgbaImage> decode_png(std::span<const std::uint8_t> bytes);

}  // namespace zuda_gl
