#pragma once

// WindowPixels: a window that the platform puts a renderer's frames into as
// pixels, instead of through an EGL window surface.
//
// A software rasteriser's own window path sends each swapped frame whole
// through the window system's socket, whatever changed. A platform that can
// show a part of a window cheaply (shared memory with the server) hands the
// renderer a WindowPixels instead: after each frame the renderer reads back
// the areas that frame changed into the memory frame_memory gives, at their
// places, and asks show() to put exactly those areas into the window.
//
// Pixel layout: rows of size.width pixels, the top row first, no padding;
// each pixel 4 bytes in memory: blue, green, red, alpha (a 32-bit
// little-endian 0xAARRGGBB). The renderer writes only the areas it shows, so
// the rest of the memory holds nothing known.
//
// Threads: the renderer's presenting thread, one call at a time; the object
// goes with the renderer, before the window it shows into.

#include <cstdint>
#include <span>

#include "geometry/bounds.h"
#include "geometry/device_pixels.h"
#include "geometry/size.h"
#include "xstd/error.h"

namespace zuda_gl {

class WindowPixels {
 public:
  virtual ~WindowPixels() = default;

  // Memory for a frame of `size` (see the layout above): 4 × width × height
  // bytes, valid until the next call.
  virtual xstd::Result<std::span<std::uint8_t>> frame_memory(geometry::Size<geometry::DevicePixels> size) = 0;

  // Shows `areas` (disjoint, inside the frame) of the frame memory in the
  // window, and returns once the memory may be written again.
  virtual xstd::Result<void> show(std::span<const geometry::Bounds<geometry::DevicePixels>> areas) = 0;
};

}  // namespace zuda_gl
