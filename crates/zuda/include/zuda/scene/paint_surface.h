#pragma once

// PaintSurface: a video frame shown in a rectangle of the window. The frame is
// shared and immutable: every surface that shows it, in this frame's scene and
// in the next one after a replay, holds one reference, and the last one to go
// frees the pixels. Nothing in the program paints surfaces yet; the scene,
// its batches and the renderer carry them through all the same.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "geometry/device_pixels.h"
#include "geometry/size.h"
#include "xstd/badge.h"
#include "xstd/error.h"
#include "zuda/scene/primitives.h"

namespace zuda::scene {

// A frame of full-range Y'CbCr 4:2:0 video in two planes, rows packed without
// gaps: a luma plane of one byte per pixel, and a chroma plane of half the
// width and half the height (rounded up) with two bytes, Cb then Cr, per
// sample. The renderer uploads the planes as a one- and a two-channel texture.
class YCbCrFrame {
 public:
  using DeviceSize = geometry::Size<geometry::DevicePixels>;

  // Fails when the size is negative or a plane is not exactly as long as the size asks.
  static xstd::Result<std::shared_ptr<const YCbCrFrame>> from_planes(DeviceSize size, std::vector<std::uint8_t> luma,
                                                                      std::vector<std::uint8_t> chroma);

  DeviceSize size() const { return size_; }
  DeviceSize chroma_size() const { return chroma_size_for(size_); }
  std::span<const std::uint8_t> luma() const { return luma_; }
  std::span<const std::uint8_t> chroma() const { return chroma_; }

  static DeviceSize chroma_size_for(DeviceSize size);

  // For from_planes, which checks the planes first.
  YCbCrFrame(xstd::Badge<YCbCrFrame>, DeviceSize size, std::vector<std::uint8_t> luma,
             std::vector<std::uint8_t> chroma)
      : size_(size), luma_(std::move(luma)), chroma_(std::move(chroma)) {}

 private:
  DeviceSize size_;
  std::vector<std::uint8_t> luma_;
  std::vector<std::uint8_t> chroma_;
};

struct PaintSurface {
  // Stops the program when `frame` is null: a surface always shows a frame.
  PaintSurface(ScaledBounds bounds, ContentMask content_mask, std::shared_ptr<const YCbCrFrame> frame);

  ScaledBounds bounds;
  ContentMask content_mask;
  std::shared_ptr<const YCbCrFrame> frame;
  std::uint32_t order = 0;

  friend bool operator==(const PaintSurface&, const PaintSurface&) = default;
};

// The renderer's record for one surface. GPU record.
struct SurfaceBounds {
  ScaledBounds bounds;
  ContentMask content_mask;
};

static_assert(std::is_trivially_copyable_v<SurfaceBounds> && sizeof(SurfaceBounds) == 32 &&
              offsetof(SurfaceBounds, content_mask) == 16);

}  // namespace zuda::scene
