/*
 * Turns encoded image bytes into a RenderImage, the decoded frames with their scale. Raster
 * formats go through decode at scale 1, and the rest is rendered as SVG at kSvgImageScale. Each
 * RenderImage takes its id from a shared counter.
 */
#include "zuda/image/image.h"

#include <atomic>
#include <string_view>
#include <utility>

#include "xlog/fatal.h"
#include "xstd/fx_hash.h"
#include "zuda/image/decode.h"
#include "zuda/image/render_image.h"
#include "zuda/svg/svg_renderer.h"

namespace zuda::image {

Image Image::from_bytes(ImageFormat format, std::vector<std::uint8_t> bytes) {
  const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Hashes the length and contents before the bytes are moved away on the next line.
  const std::uint64_t id = xstd::FxHasher().write_word(bytes.size()).write_bytes(view).finish();
  return Image(format, std::move(bytes), id);
}

xstd::Result<std::shared_ptr<const RenderImage>> Image::to_image_data(const svg::SvgRenderer& svg_renderer) const {
  if (const std::optional<DecoderFormat> decoder = decoder_format_of(format_)) {
    Frames frames = XTRY(decode(*decoder, bytes_));
    return std::make_shared<const RenderImage>(std::move(frames), 1.0f);
  }
  return svg_image(svg_renderer, bytes_);
}


xstd::Result<std::shared_ptr<const RenderImage>> svg_image(const svg::SvgRenderer& svg_renderer,
                                                          std::span<const std::uint8_t> bytes) {
  svg::Pixmap pixmap = XTRY(svg_renderer.render_pixmap(bytes, svg::SvgTargetSize::scale_factor(kSvgImageScale)));
  // Frames hold straight alpha, while the renderer gives premultiplied colours. The buffer is
  // converted in place and then moved, not copied.
  svg::unpremultiply(pixmap.premultiplied_bgra);
  Frames frames;
  frames.push_back(Frame{pixmap.width, pixmap.height, std::move(pixmap.premultiplied_bgra), {}});
  return std::make_shared<const RenderImage>(std::move(frames), kSvgImageScale);
}

namespace {
// Atomic, so images built on different threads still get different ids.
std::atomic<std::size_t> next_render_image_id{0};
}  // namespace

RenderImage::RenderImage(Frames frames, float scale_factor)
    : frames_(std::move(frames)), id_(next_render_image_id.fetch_add(1)), scale_factor_(scale_factor) {}

const Frame& RenderImage::frame(std::size_t index) const {
  if (index >= frames_.size()) xlog::fatal("frame index out of range");
  return frames_[index];
}

}  // namespace zuda::image
