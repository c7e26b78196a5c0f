#pragma once

// How a window's frames reach it when the renderer rasterises on the
// processor: as pixels the platform puts into the window itself
// (zuda_gl::WindowPixels), only the areas each frame changed. The EGL
// surface's own path for that rasteriser sends every frame whole through the
// socket, which a busy server takes long to read while input waits behind it.
//
//   - SharedMemoryPixels: the frame memory is a memory file shared with the
//     server (MIT-SHM 1.2, attached by its descriptor, read-only to the
//     server); an area is one ShmPutImage the server copies from.
//   - RequestPixels: the frame memory is the process's own and each area
//     travels in PutImage requests; for a server that shares no memory with
//     this process.
// Both draw with a graphics context of their own, with checked requests:
// show() returns once the server has taken every area (so the memory may be
// written again), and an X error comes back as its result rather than on the
// main loop's error handler.
//
// Threads: xcb calls only, which are safe beside the main thread's use of
// the same connection; the renderer's presenting thread calls show() and
// frame_memory(), and drops the object on the main thread before the window
// goes.

#include <xcb/xcb.h>
#include <xcb/shm.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "window_surface.h"
#include "xstd/error.h"
#include "zuda_gl/window_pixels.h"

namespace zuda_x11 {

// Where pixels go: a window of `visual` on the connection's first screen.
struct PixelWindow {
  xcb_connection_t* xcb = nullptr;
  xcb_window_t window = 0;
  WindowVisual visual;
};

using WindowArea = geometry::Bounds<geometry::DevicePixels>;
using FrameSize = geometry::Size<geometry::DevicePixels>;

class SharedMemoryPixels final : public zuda_gl::WindowPixels {
 public:
  // Fails when the server offers no MIT-SHM 1.2, the connection is not a
  // local socket (a descriptor cannot travel over it) or the server refuses
  // the memory.
  static xstd::Result<std::unique_ptr<SharedMemoryPixels>> open(PixelWindow window);
  ~SharedMemoryPixels() override;
  SharedMemoryPixels(const SharedMemoryPixels&) = delete;
  SharedMemoryPixels& operator=(const SharedMemoryPixels&) = delete;

  xstd::Result<std::span<std::uint8_t>> frame_memory(FrameSize size) override;
  xstd::Result<void> show(std::span<const WindowArea> areas) override;

  // A memory file mapped here and attached to the server.
  class Segment {
   public:
    static xstd::Result<Segment> attach(xcb_connection_t* xcb, std::size_t size);
    Segment(Segment&& other) noexcept;
    Segment& operator=(Segment&& other) noexcept;
    ~Segment();

    xcb_shm_seg_t id() const { return id_; }
    std::span<std::uint8_t> bytes() const { return {data_, size_}; }

   private:
    Segment(xcb_connection_t* xcb, xcb_shm_seg_t id, std::uint8_t* data, std::size_t size)
        : xcb_(xcb), id_(id), data_(data), size_(size) {}
    void release();

    xcb_connection_t* xcb_ = nullptr;
    xcb_shm_seg_t id_ = 0;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
  };

  SharedMemoryPixels(PixelWindow window, xcb_gcontext_t context, Segment segment);

 private:
  PixelWindow window_;
  xcb_gcontext_t context_;
  Segment segment_;
  FrameSize size_{};
};

class RequestPixels final : public zuda_gl::WindowPixels {
 public:
  explicit RequestPixels(PixelWindow window);
  ~RequestPixels() override;
  RequestPixels(const RequestPixels&) = delete;
  RequestPixels& operator=(const RequestPixels&) = delete;

  xstd::Result<std::span<std::uint8_t>> frame_memory(FrameSize size) override;
  xstd::Result<void> show(std::span<const WindowArea> areas) override;

 private:
  PixelWindow window_;
  xcb_gcontext_t context_;
  std::vector<std::uint8_t> memory_;
  std::vector<std::uint8_t> rows_;  // one request's rows, packed
  FrameSize size_{};
};

// The window's pixels: shared memory where the server offers it, else
// requests. Fails when the server does not lay 32-bit pixels out as the
// renderer writes them (a window surface serves then).
xstd::Result<std::unique_ptr<zuda_gl::WindowPixels>> window_pixels(PixelWindow window, const xcb_screen_t& screen);

}  // namespace zuda_x11
