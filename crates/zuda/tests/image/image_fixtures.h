#pragma once

// Small images for the decoder and renderer tests, encoded here with the
// codec libraries themselves (or written byte by byte), and an asset manager
// over a map.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "zuda/asset/asset_manager.h"

namespace zuda::image::testing {

using Bytes = std::vector<std::uint8_t>;

// A straight RGBA pixel.
struct Rgba {
  std::uint8_t r, g, b, a;
};

// An image of one colour, or of `first` at (0, 0) and `rest` elsewhere.
Bytes png(std::uint32_t width, std::uint32_t height, Rgba first, Rgba rest);
Bytes jpeg(std::uint32_t width, std::uint32_t height, Rgba colour);
Bytes tiff(std::uint32_t width, std::uint32_t height, Rgba colour);
Bytes openexr(std::uint32_t width, std::uint32_t height, Rgba colour);
Bytes avif(std::uint32_t width, std::uint32_t height, Rgba colour);
Bytes qoi(std::uint32_t width, std::uint32_t height, Rgba colour);
Bytes bmp24(std::uint32_t width, std::uint32_t height, Rgba colour);
// An icon holding a 32-bit BMP entry of each of the given sizes (square), the
// largest in `colour`, the others black.
Bytes ico(const std::vector<std::uint32_t>& sizes, Rgba colour);
Bytes webp(std::uint32_t width, std::uint32_t height, Rgba colour);

// An animation: each frame covers the rectangle at its offset in its colour
// and shows for its delay (GIF delays are hundredths of a second).
struct AnimationFrame {
  std::uint32_t x, y, width, height;
  Rgba colour;
  int delay_ms;
};
Bytes gif(std::uint32_t width, std::uint32_t height, const std::vector<AnimationFrame>& frames);
Bytes animated_webp(std::uint32_t width, std::uint32_t height, const std::vector<AnimationFrame>& frames);

// A PNG whose header declares `width` x `height` (with a correct checksum)
// but that holds no pixels for it.
Bytes png_header_claiming(std::uint32_t width, std::uint32_t height);

Bytes bytes_of(std::string_view text);

class MapAssetManager final : public asset::AssetManager {
 public:
  explicit MapAssetManager(std::map<std::string, Bytes, std::less<>> files) : files_(std::move(files)) {}

  xstd::Result<std::optional<asset::AssetBytes>> load(std::string_view path) const override {
    const auto found = files_.find(path);
    if (found == files_.end()) return std::nullopt;
    return asset::AssetBytes(found->second);
  }
  xstd::Result<std::vector<xstd::SharedString>> list(std::string_view) const override {
    return std::vector<xstd::SharedString>{};
  }

 private:
  std::map<std::string, Bytes, std::less<>> files_;
};

}  // namespace zuda::image::testing
