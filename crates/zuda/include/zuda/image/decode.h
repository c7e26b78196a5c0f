#pragma once

// The image decoders: format detection by our own signature table, and
// decoding into straight BGRA frames. Bytes come from outside (the network,
// model replies, files), so every decoder checks the declared size before it
// allocates: no side above 16384 pixels (the atlas limit), no image above 64
// megapixels, no animation above 256 MiB of frames.
//
// Raster formats give one frame with delay 0; GIF and animated WebP give
// every frame composed to the full canvas, with its delay. Decoders run on
// any thread and keep no state between calls.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "xstd/error.h"
#include "zuda/image/image.h"
#include "zuda/image/render_image.h"

namespace zuda::image {

// The formats the decoders know.
enum class DecoderFormat : std::uint8_t { Png, Jpeg, Gif, WebP, Tiff, Bmp, Ico, Avif, OpenExr, Qoi };

inline constexpr std::uint32_t kMaxImageSide = 16384;
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{64} << 20;
inline constexpr std::uint64_t kMaxAnimationBytes = std::uint64_t{256} << 20;

// The format's debug name ("Png", "WebP", "Ico", "Avif", …).
std::string_view debug_name(DecoderFormat format);

// The format whose signature starts `bytes`, or none.
std::optional<DecoderFormat> detect_format(std::span<const std::uint8_t> bytes);

// The named format of a decoder format. Only Png, Jpeg, Gif, WebP, Tiff and Bmp
// have one; others fail with "image format unsupported: <debug name>".
xstd::Result<ImageFormat> image_format_from(DecoderFormat format);
// The decoder of a declared format; none for Svg.
std::optional<DecoderFormat> decoder_format_of(ImageFormat format);

// Fails with "image too large: <w>x<h>" above the pixel caps, and refuses a
// zero side.
xstd::Result<void> check_image_size(std::uint64_t width, std::uint64_t height);

// Fails with "animation too large" when `frame_count` frames of `frame_bytes`
// exceed the animation cap.
xstd::Result<void> check_animation_size(std::uint64_t frame_bytes, std::uint64_t frame_count);

// Decodes `bytes` as `format` (no sniffing).
xstd::Result<Frames> decode(DecoderFormat format, std::span<const std::uint8_t> bytes);

}  // namespace zuda::image
