/*
 * Converts between RGBA images and PNG bytes in memory through libpng's simplified interface.
 * Encoding checks the image, asks libpng for the output length and then writes; decoding reads the
 * header first, which gives the dimensions for the pixel buffer, and then the pixels. Failures
 * come back as results carrying libpng's message.
 */
#include <cstring>

#include <png.h>

#include "zuda_gl/rgba_image.h"

namespace zuda_gl {
namespace {

// libpng's simplified interface keeps the image's description and, after a
// failure, its message.
png_image describe(const RgbaImage& image) {
  png_image description;
  // libpng expects a zeroed structure with the version set before its first call.
  std::memset(&description, 0, sizeof description);
  description.version = PNG_IMAGE_VERSION;
  description.width = static_cast<png_uint_32>(image.width());
  description.height = static_cast<png_uint_32>(image.height());
  description.format = PNG_FORMAT_RGBA;
  return description;
}

}  // namespace

xstd::Result<std::vector<std::uint8_t>> encode_png(const RgbaImage& image) {
  // Rejecting negative sizes here keeps the casts to unsigned types below from turning them into
  // huge values.
  if (image.width() <= 0 || image.height() <= 0) return xstd::fail("a PNG image needs pixels: {:?}", image.size);
  // libpng gets only a pointer, so this check keeps it from reading past the pixels. A 3 by 2
  // image needs 24 bytes; widening before multiplying avoids 32-bit overflow.
  if (image.pixels.size() != static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()) * 4) {
    return xstd::fail("an image of {:?} needs {} bytes of pixels, not {}", image.size,
                      static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()) * 4,
                      image.pixels.size());
  }
  png_image description = describe(image);
  png_alloc_size_t length = 0;
  // This macro takes the structure and length by name and stores the needed byte count in length.
  // The zero stride means tightly packed rows.
  if (png_image_write_get_memory_size(description, length, 0, image.pixels.data(), 0, nullptr) == 0) {
    return xstd::fail("failed to encode PNG: {}", description.message);
  }
  std::vector<std::uint8_t> bytes(length);
  if (png_image_write_to_memory(&description, bytes.data(), &length, 0, image.pixels.data(), 0, nullptr) == 0) {
    return xstd::fail("failed to encode PNG: {}", description.message);
  }
  bytes.resize(length);
  return bytes;
}

xstd::Result<RgbaImage> decode_png(std::span<const std::uint8_t> bytes) {
  png_image description;
  std::memset(&description, 0, sizeof description);
  description.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&description, bytes.data(), bytes.size()) == 0) {
    return xstd::fail("failed to decode PNG: {}", description.message);
  }
  // Replaces the file's own format, so libpng converts to four bytes per pixel. It must precede
  // PNG_IMAGE_SIZE, which depends on the format.
  description.format = PNG_FORMAT_RGBA;
  RgbaImage image{{geometry::DevicePixels(static_cast<std::int32_t>(description.width)),
                   geometry::DevicePixels(static_cast<std::int32_t>(description.height))},
                  std::vector<std::uint8_t>(PNG_IMAGE_SIZE(description))};
  if (png_image_finish_read(&description, nullptr, image.pixels.data(), 0, nullptr) == 0) {
    png_image_free(&description);
    return xstd::fail("failed to decode PNG: {}", description.message);
  }
  return image;
}

}  // namespace zuda_gl
