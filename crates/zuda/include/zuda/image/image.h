#pragma once

// An encoded image as the clipboard and the image loaders hold it: its
// declared format, its bytes and an identifier computed from the bytes (the
// Fx hash of the length, then the bytes), so two images with the same bytes
// share an identifier whatever format they are declared as.

#include <cstdint>
#include <memory>
#include <vector>

#include "xstd/error.h"

namespace zuda::svg {
class SvgRenderer;
}  // namespace zuda::svg

namespace zuda::image {

class RenderImage;

enum class ImageFormat : std::uint8_t { Png, Jpeg, Webp, Gif, Svg, Bmp, Tiff, Ico };

class Image {
 public:
  static Image from_bytes(ImageFormat format, std::vector<std::uint8_t> bytes);

  ImageFormat format() const { return format_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::uint64_t id() const { return id_; }

  // Decodes the bytes with the decoder of the declared format (the content is
  // not sniffed): raster formats give straight BGRA frames at scale factor 1,
  // an SVG is rasterised at twice its document size with scale factor 2.
  xstd::Result<std::shared_ptr<const RenderImage>> to_image_data(const svg::SvgRenderer& svg_renderer) const;

  friend bool operator==(const Image&, const Image&) = default;

 private:
  Image(ImageFormat format, std::vector<std::uint8_t> bytes, std::uint64_t id)
      : format_(format), bytes_(std::move(bytes)), id_(id) {}

  ImageFormat format_;
  std::vector<std::uint8_t> bytes_;
  std::uint64_t id_;
};

}  // namespace zuda::image
