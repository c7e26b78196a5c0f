/*
 * Recognises image formats by their leading bytes, translates between two format enums, and hands
 * the bytes to the decoder for the chosen format. Size checks for the decoders live here as well:
 * still_frame runs check_image_size before it allocates, so a decoder that gets its frame from
 * there can't skip the limit.
 */
#include "zuda/image/decode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "decoders.h"

namespace zuda::image {
namespace {

struct Signature {
  std::size_t offset;
  // Built from sv literals, which keep embedded zero bytes: the TIFF mark starting with II is four
  // bytes long, where a plain C string would end after three.
  std::string_view bytes;
  DecoderFormat format;
};

using namespace std::string_view_literals;

// Exact prefixes; WebP and AVIF add a second check below.
constexpr std::array kSignatures{
    Signature{0, "\x89PNG\r\n\x1a\n"sv, DecoderFormat::Png},
    Signature{0, "\xff\xd8\xff"sv, DecoderFormat::Jpeg},
    Signature{0, "GIF87a"sv, DecoderFormat::Gif},
    Signature{0, "GIF89a"sv, DecoderFormat::Gif},
    Signature{8, "WEBP"sv, DecoderFormat::WebP},
    Signature{0, "II*\0"sv, DecoderFormat::Tiff},
    Signature{0, "MM\0*"sv, DecoderFormat::Tiff},
    Signature{0, "BM"sv, DecoderFormat::Bmp},
    Signature{0, "\0\0\1\0"sv, DecoderFormat::Ico},
    Signature{4, "ftypavif"sv, DecoderFormat::Avif},
    Signature{4, "ftypavis"sv, DecoderFormat::Avif},
    Signature{0, "\x76\x2f\x31\x01"sv, DecoderFormat::OpenExr},
    Signature{0, "qoif"sv, DecoderFormat::Qoi},
};

bool has_at(std::span<const std::uint8_t> bytes, std::size_t offset, std::string_view expected) {
  // The length test comes first, so a short input is a mismatch and isn't read past its end; WEBP
  // at offset 8 needs at least 12 bytes.
  return bytes.size() >= offset + expected.size() &&
         std::memcmp(bytes.data() + offset, expected.data(), expected.size()) == 0;
}

}  // namespace

std::string_view debug_name(DecoderFormat format) {
  switch (format) {
    case DecoderFormat::Png: return "Png";
    case DecoderFormat::Jpeg: return "Jpeg";
    case DecoderFormat::Gif: return "Gif";
    case DecoderFormat::WebP: return "WebP";
    case DecoderFormat::Tiff: return "Tiff";
    case DecoderFormat::Bmp: return "Bmp";
    case DecoderFormat::Ico: return "Ico";
    case DecoderFormat::Avif: return "Avif";
    case DecoderFormat::OpenExr: return "OpenExr";
    case DecoderFormat::Qoi: return "Qoi";
  }
  return "Unknown";
}

std::optional<DecoderFormat> detect_format(std::span<const std::uint8_t> bytes) {
  for (const Signature& signature : kSignatures) {
    if (!has_at(bytes, signature.offset, signature.bytes)) continue;
    // WEBP at offset 8 counts only when the data also starts with the RIFF container mark.
    if (signature.format == DecoderFormat::WebP && !has_at(bytes, 0, "RIFF")) continue;
    return signature.format;
  }
  return std::nullopt;
}

xstd::Result<ImageFormat> image_format_from(DecoderFormat format) {
  switch (format) {
    case DecoderFormat::Png: return ImageFormat::Png;
    case DecoderFormat::Jpeg: return ImageFormat::Jpeg;
    case DecoderFormat::Gif: return ImageFormat::Gif;
    case DecoderFormat::WebP: return ImageFormat::Webp;
    case DecoderFormat::Tiff: return ImageFormat::Tiff;
    case DecoderFormat::Bmp: return ImageFormat::Bmp;
    // ICO, AVIF, OpenEXR and QOI end up here: they can be passed to decode() but have no
    // conversion to ImageFormat. ICO converts in the other direction only.
    default: return xstd::fail(fmt::format("image format unsupported: {}", debug_name(format)));
  }
}

std::optional<DecoderFormat> decoder_format_of(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png: return DecoderFormat::Png;
    case ImageFormat::Jpeg: return DecoderFormat::Jpeg;
    case ImageFormat::Webp: return DecoderFormat::WebP;
    case ImageFormat::Gif: return DecoderFormat::Gif;
    case ImageFormat::Bmp: return DecoderFormat::Bmp;
    case ImageFormat::Tiff: return DecoderFormat::Tiff;
    case ImageFormat::Ico: return DecoderFormat::Ico;
    case ImageFormat::Svg: return std::nullopt;
  }
  return std::nullopt;
}

xstd::Result<void> check_image_size(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) return xstd::fail(fmt::format("image has no pixels: {}x{}", width, height));
  // The sides are tested before the product, so the pixel count is multiplied out only for sides
  // within kMaxImageSide.
  if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels) {
    return xstd::fail(fmt::format("image too large: {}x{}", width, height));
  }
  return {};
}

xstd::Result<void> check_animation_size(std::uint64_t frame_bytes, std::uint64_t frame_count) {
  // Dividing the limit avoids a product that could overflow. Were the limit 100 bytes, 3 frames of
  // 33 bytes would pass, as 100 / 3 is 33, and 3 of 34 would fail; zero frames pass without a
  // division.
  if (frame_count > 0 && frame_bytes > kMaxAnimationBytes / frame_count) {
    return xstd::fail(fmt::format("animation too large: {} frames of {} bytes", frame_count, frame_bytes));
  }
  return {};
}

xstd::Result<Frames> decode(DecoderFormat format, std::span<const std::uint8_t> bytes) {
  // The caller's format is taken as given; the bytes aren't matched against its signature here.
  switch (format) {
    case DecoderFormat::Png: return decoders::png(bytes);
    case DecoderFormat::Jpeg: return decoders::jpeg(bytes);
    case DecoderFormat::Gif: return decoders::gif(bytes);
    case DecoderFormat::WebP: return decoders::webp(bytes);
    case DecoderFormat::Tiff: return decoders::tiff(bytes);
    case DecoderFormat::Bmp: return decoders::bmp(bytes);
    case DecoderFormat::Ico: return decoders::ico(bytes);
    case DecoderFormat::Avif: return decoders::avif(bytes);
    case DecoderFormat::OpenExr: return decoders::openexr(bytes);
    case DecoderFormat::Qoi: return decoders::qoi(bytes);
  }
  return xstd::fail("unknown image format");
}

namespace decoders {

xstd::Result<Frame> still_frame(std::uint64_t width, std::uint64_t height) {
  XTRY(check_image_size(width, height));
  Frame frame{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}, {}};
  // Four bytes per pixel, zero-filled: 3x2 gives 24 bytes.
  frame.bgra.resize(width * height * 4);
  return frame;
}

Frames one(Frame frame) {
  Frames frames;
  frames.push_back(std::move(frame));
  return frames;
}

}  // namespace decoders
}  // namespace zuda::image
