/*
 * Encodes tightly packed 8-bit pixels in memory, RGBA to PNG through libpng and RGB to JPEG
 * through libjpeg. The caller must pass at least width * height * 4 or * 3 bytes, as the sizes are
 * not checked here.
 */
#include "zuda/testing/image_encoding.h"

#include <png.h>
#include <stdio.h>
#include <jpeglib.h>

#include <cstdlib>
#include <stdexcept>

namespace zuda::testing {

std::vector<std::uint8_t> encode_png(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With no buffer this call only works out the size needed; the second one writes. A row stride
  // of 0 means rows without padding.
  png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) {
    throw std::runtime_error(image.message);
  }
  out.resize(size);
  return out;
}

std::vector<std::uint8_t> encode_jpeg(std::span<const std::uint8_t> rgb, std::uint32_t width, std::uint32_t height,
                                      int quality) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so it has to be set first, and the quality afterwards
  // or it would be overwritten.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < height) {
    // The library's rows are not const, though it only reads them.
    JSAMPROW row = const_cast<std::uint8_t*>(rgb.data()) + std::size_t{info.next_scanline} * width * 3;
    // Writing a row advances next_scanline, which ends the loop. At width 10, row 2 starts at byte
    // 60.
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<std::uint8_t> out(buffer, buffer + size);
  // jpeg_mem_dest allocated this buffer with malloc and leaves freeing it to the caller.
  std::free(buffer);
  return out;
}

}  // namespace zuda::testing
