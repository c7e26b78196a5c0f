/*
 * Checks and wraps the two planes of a video frame, and ties a frame to the place where it is
 * painted. A frame is built only when both planes have exactly the size its dimensions call for.
 */
#include "zuda/scene/paint_surface.h"

#include <cstdint>

#include "xlog/fatal.h"

namespace zuda::scene {
namespace {

std::uint64_t area(YCbCrFrame::DeviceSize size) {
  // Widened before multiplying, since the product of two 32-bit sides can overflow 32 bits.
  return static_cast<std::uint64_t>(size.width.value) * static_cast<std::uint64_t>(size.height.value);
}

}  // namespace

// Halves each side, rounding up, so odd sizes keep a sample for their last column or row: 5 × 3
// gives 3 × 2.
YCbCrFrame::DeviceSize YCbCrFrame::chroma_size_for(DeviceSize size) {
  const auto half_up = [](geometry::DevicePixels pixels) {
    return geometry::DevicePixels(static_cast<std::int32_t>((static_cast<std::int64_t>(pixels.value) + 1) / 2));
  };
  return {half_up(size.width), half_up(size.height)};
}

xstd::Result<std::shared_ptr<const YCbCrFrame>> YCbCrFrame::from_planes(DeviceSize size,
                                                                       std::vector<std::uint8_t> luma,
                                                                       std::vector<std::uint8_t> chroma) {
  // Must come first: the cast in area() would turn a negative side into a huge one.
  if (size.width.value < 0 || size.height.value < 0) {
    return xstd::fail("a video frame cannot be {} × {} pixels", size.width.value, size.height.value);
  }
  const std::uint64_t luma_bytes = area(size);
  // Two bytes per chroma sample: a 5 × 3 frame needs 15 luma and 12 chroma bytes.
  const std::uint64_t chroma_bytes = 2 * area(chroma_size_for(size));
  if (luma.size() != luma_bytes || chroma.size() != chroma_bytes) {
    return xstd::fail("a {} × {} video frame needs planes of {} and {} bytes, not {} and {}", size.width.value,
                      size.height.value, luma_bytes, chroma_bytes, luma.size(), chroma.size());
  }
  return std::make_shared<const YCbCrFrame>(xstd::Badge<YCbCrFrame>(), size, std::move(luma), std::move(chroma));
}

PaintSurface::PaintSurface(ScaledBounds bounds, ContentMask content_mask, std::shared_ptr<const YCbCrFrame> frame)
    : bounds(bounds), content_mask(content_mask), frame(std::move(frame)) {
  // Needs `this->`, because the parameter of the same name was just moved from.
  if (this->frame == nullptr) xlog::fatal("Attempted to create a NULL object.");
}

}  // namespace zuda::scene
