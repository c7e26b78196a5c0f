#pragma once

// Real PNG and JPEG files for tests and benchmarks, encoded with the codec
// libraries the decoders read them back with.

#include <cstdint>
#include <span>
#include <vector>

namespace zuda::testing {

// `rgba` holds width × height straight RGBA pixels, row by row.
std::vector<std::uint8_t> encode_png(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

// `rgb` holds width × height RGB pixels, row by row; `quality` is 1 to 100.
std::vector<std::uint8_t> encode_jpeg(std::span<const std::uint8_t> rgb, std::uint32_t width, std::uint32_t height,
                                      int quality);

}  // namespace zuda::testing
