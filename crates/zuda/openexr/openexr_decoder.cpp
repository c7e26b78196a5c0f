/*
 * Decodes OpenEXR bytes held in memory into 8-bit BGRA behind a plain C function. The library
 * reads through a stream over the caller's bytes and fills a temporary buffer of half-float
 * pixels, which are then converted one by one into the frame the callback supplied. The callback
 * runs as soon as the size is known, before pixels are read. Failures return false with a text in
 * the caller's buffer.
 */
#include "openexr_decoder.h"

#include <ImfIO.h>
#include <ImfRgbaFile.h>
#include <ImathBox.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

class MemoryStream final : public Imf::IStream {
 public:
  MemoryStream(const unsigned char* bytes, std::size_t size) : Imf::IStream("memory"), bytes_(bytes), size_(size) {}

  // A read past the end throws, which the entry point turns into an error text. Comparing n with
  // size_ - at_, after checking at_ > size_, keeps a far seek from wrapping the arithmetic. The
  // result is false once the last byte has been consumed.
  bool read(char c[], int n) override {
    if (n < 0 || at_ > size_ || std::size_t(n) > size_ - at_) throw std::runtime_error("unexpected end of file");
    std::memcpy(c, bytes_ + at_, std::size_t(n));
    at_ += std::size_t(n);
    return at_ < size_;
  }
  std::uint64_t tellg() override { return at_; }
  void seekg(std::uint64_t position) override { at_ = position; }

 private:
  const unsigned char* bytes_;
  std::size_t size_;
  std::uint64_t at_ = 0;
};

std::uint8_t to_srgb_byte(float linear) {
  // The negated comparison also sends NaN to 0, before it could reach lround.
  if (!(linear > 0.0f)) return 0;
  if (linear >= 1.0f) return 255;
  // Linear 0.5 encodes to about 0.7354, which times 255 rounds to 188.
  const float encoded = linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
  return static_cast<std::uint8_t>(std::lround(encoded * 255.0f));
}

std::uint8_t to_alpha_byte(float alpha) {
  if (!(alpha > 0.0f)) return 0;
  // Alpha is coverage, so it skips the sRGB curve: 0.5 gives 127.5, rounded to 128.
  return static_cast<std::uint8_t>(std::lround(std::min(alpha, 1.0f) * 255.0f));
}

bool failed(std::string_view reason, char* error, std::size_t error_size) {
  if (error_size == 0) return false;
  // One byte is kept for the terminator: a buffer of 8 holds at most 7 characters.
  const std::size_t length = std::min(reason.size(), error_size - 1);
  std::memcpy(error, reason.data(), length);
  error[length] = '\0';
  return false;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool zuda_openexr_decode(const unsigned char* bytes,
                                                                           std::size_t size, ZudaOpenExrFrame frame,
                                                                           void* context, char* error,
                                                                           std::size_t error_size) {
  try {
    MemoryStream stream(bytes, size);
    Imf::RgbaInputFile file(stream, 0);  // no worker threads
    const Imath::Box2i window = file.dataWindow();
    // The corners are inclusive, hence the + 1; widening first keeps the subtraction from
    // overflowing int.
    const std::int64_t width = std::int64_t{window.max.x} - window.min.x + 1;
    const std::int64_t height = std::int64_t{window.max.y} - window.min.y + 1;
    if (width <= 0 || height <= 0) return failed("empty data window", error, error_size);
    unsigned char* bgra = frame(context, std::uint64_t(width), std::uint64_t(height));
    if (bgra == nullptr) return failed("", error, error_size);
    // With the window's minimum at (10, 20) and a width of 100, the base pointer moves back by 10
    // + 2000 pixels, so pixel (10, 20) lands on index 0.
    std::vector<Imf::Rgba> pixels(std::size_t(width) * std::size_t(height));
    // The frame buffer is addressed by absolute coordinates of the data window.
    file.setFrameBuffer(pixels.data() - std::int64_t{window.min.x} - std::int64_t{window.min.y} * width, 1,
                        std::size_t(width));
    // An exception here leaves the caller's frame unwritten, since conversion starts after the
    // whole window is read.
    file.readPixels(window.min.y, window.max.y);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      bgra[4 * i + 0] = to_srgb_byte(pixels[i].b);
      bgra[4 * i + 1] = to_srgb_byte(pixels[i].g);
      bgra[4 * i + 2] = to_srgb_byte(pixels[i].r);
      bgra[4 * i + 3] = to_alpha_byte(pixels[i].a);
    }
    return true;
  } catch (const std::exception& exception) {
    // No exception may cross the C boundary.
    return failed(exception.what(), error, error_size);
  } catch (...) {
    return failed("unknown error", error, error_size);
  }
}
