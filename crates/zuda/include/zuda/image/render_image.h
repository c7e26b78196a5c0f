#pragma once

// RenderImage: a decoded image ready for the atlas: its frames (one for a
// still image, kept inline), a process-wide id that keys its atlas tiles, and
// its scale factor (device pixels per logical pixel of the frames: 1 for
// raster images, 2 for SVG images, which are rasterised at twice their
// document size). Always shared; never changed after it is made.
//
// Frames hold 4 bytes per pixel in the order blue, green, red, alpha with
// straight alpha, rows top to bottom without padding.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "xstd/error.h"
#include "zuda/util/small_vec.h"

namespace zuda::image {

// How long an animation frame shows, in milliseconds, as a ratio.
struct FrameDelay {
  std::uint32_t numerator = 0;
  std::uint32_t denominator = 1;

  double milliseconds() const { return denominator == 0 ? 0.0 : double(numerator) / double(denominator); }
  friend bool operator==(const FrameDelay&, const FrameDelay&) = default;
};

struct Frame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bgra;
  FrameDelay delay;
};

using Frames = util::SmallVec<Frame, 1>;

// Shared, so a window can tell when an image it drew is gone
// (weak_from_this) and give its atlas tiles back.
class RenderImage : public std::enable_shared_from_this<RenderImage> {
 public:
  // Takes the next id of the process-wide counter (the first image gets 0).
  RenderImage(Frames frames, float scale_factor);

  std::size_t id() const { return id_; }
  float scale_factor() const { return scale_factor_; }
  std::size_t frame_count() const { return frames_.size(); }
  // An index past the frames stops the program.
  const Frame& frame(std::size_t index) const;
  std::span<const Frame> frames() const { return {frames_.begin(), frames_.size()}; }

 private:
  Frames frames_;
  std::size_t id_;
  float scale_factor_;
};

}  // namespace zuda::image

namespace zuda::svg {
class SvgRenderer;
}  // namespace zuda::svg

namespace zuda::image {

// SVG images are rasterised at twice their document size and record a scale
// factor of 2, so they show at their document size on every path.
inline constexpr float kSvgImageScale = 2.0f;

// An SVG document as an image: straight BGRA at twice its size.
xstd::Result<std::shared_ptr<const RenderImage>> svg_image(const svg::SvgRenderer& svg_renderer,
                                                          std::span<const std::uint8_t> bytes);

}  // namespace zuda::image
