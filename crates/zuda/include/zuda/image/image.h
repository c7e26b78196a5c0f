#pragma once

// An encoded image as the clipboard and the image loaders hold it: its
// format, its bytes and an identifier computed from the bytes, so two images
// with the same bytes share an identifier (and a cache entry).

#include <cstdint>
#include <vector>

namespace zuda::image {

enum class ImageFormat : std::uint8_t { Png, Jpeg, Webp, Gif, Svg, Bmp, Tiff };

class Image {
 public:
  static Image from_bytes(ImageFormat format, std::vector<std::uint8_t> bytes);

  ImageFormat format() const { return format_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::uint64_t id() const { return id_; }

  friend bool operator==(const Image&, const Image&) = default;

 private:
  Image(ImageFormat format, std::vector<std::uint8_t> bytes, std::uint64_t id)
      : format_(format), bytes_(std::move(bytes)), id_(id) {}

  ImageFormat format_;
  std::vector<std::uint8_t> bytes_;
  std::uint64_t id_;
};

}  // namespace zuda::image
