#pragma once

// GlRenderer: a window's renderer (zuda/platform/renderer.h) on OpenGL 3.3
// core through EGL.
//
// Each renderer has a context of the device's share group, a sprite atlas of
// GL textures, and a target: a window's EGL surface, which the X11 platform
// makes through a WindowSurfaceFactory; a window the platform puts pixels
// into itself (window_pixels.h); or an offscreen framebuffer of 8-bit RGBA
// (pixel tests, and windows that are never shown). A frame:
//   1. borrows an instance buffer from the shared store and plans the scene
//      into it (frame_plan.h): the records go in unchanged, each batch's block
//      256-byte aligned; a scene that does not fit grows the store (logging
//      "failed to render: …" and "increased instance buffer size to …") and
//      is planned again, up to the store's limit, where the frame is dropped;
//   2. uploads the used part of the buffer once, then draws batch by batch:
//      every program reads its records from the buffer as a texture of 32-bit
//      words, from the draw's first word; paths go through a 4-sample
//      intermediate target first;
//   3. presents: swaps the window surface (with present_later on a thread
//      of its own, once the frame is rasterised), or on that thread reads
//      the areas the frame changed back into a WindowPixels and has it show
//      them, or leaves the frame in the offscreen framebuffer;
// drawing only what changed since the frame the target holds (damage.h):
// the damaged areas, under a scissor, once the pixels a scroll only moved
// are copied to their new place (through a scratch image, and shown with
// the areas), or everything when that is unknown,
// the size changed or most of it changed; a scene the target shows already
// is neither drawn nor presented. A window's target is its back buffer where
// EGL reports the buffer's age, else a framebuffer of our own that keeps the
// last frame and is copied whole into the back buffer before each swap.
// and gives the buffer back once the GPU is done with it. `screenshot` draws
// the scene the same way into a framebuffer of its own, so what the target
// shows does not change, and writes it as a PNG.
//
// Life cycle: the platform makes one renderer per window, with the process's
// device and store, and calls update_drawable_size before the first frame and
// whenever the window's size in device pixels changes. Until then (and while
// either side is 0) nothing is drawn.
//
// Threads: the main thread only; each call makes the renderer's context
// current on it. With present_later the window's surface is current on the
// presenting thread alone, which the renderer owns and joins when dropped; a
// WindowPixels is called on that thread alone.

#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include <EGL/egl.h>

#include "xstd/badge.h"
#include "xstd/error.h"
#include "zuda/future/oneshot.h"
#include "zuda/platform/renderer.h"
#include "zuda_gl/device.h"
#include "zuda_gl/instance_buffer_store.h"
#include "zuda_gl/rgba_image.h"
#include "zuda_gl/window_pixels.h"

namespace zuda_gl {

// Makes the EGL window surface of a native window on the device's display,
// with its configuration; the renderer owns the surface from then on.
using WindowSurfaceFactory = std::move_only_function<xstd::Result<EGLSurface>(EGLDisplay, EGLConfig)>;

struct RendererOptions {
  geometry::Size<geometry::DevicePixels> drawable_size{};
  // An opaque target clears to opaque black, another to transparent black.
  bool opaque = false;
  // A window's configuration, for its surface and the renderer's context:
  // null for the device's (Device::config). A platform picks another for
  // windows whose background shows through.
  EGLConfig window_config = nullptr;
  // A window's frames are swapped on a thread of the renderer's own, once
  // rasterised: draw() hands the frame over and returns. A software
  // rasteriser takes longer over a large window than a display period, and
  // its swap sends the whole image to the window system: the platform's main
  // loop handles input meanwhile instead of waiting. The next draw waits
  // until the frame handed over is swapped (present_pending tells).
  bool present_later = false;
};

// Sent once a frame on its way to the window is done with (when_presented).
using Presented = zuda::future::OneshotReceiver<std::monostate>;

// The store every renderer of the process shares, its buffers GL buffers of
// the device's share group.
std::shared_ptr<InstanceBufferStore> create_instance_buffer_store(
    std::shared_ptr<Device> device, std::size_t initial_size = InstanceBufferStore::kInitialSize);

class GlRenderer final : public zuda::platform::Renderer {
 public:
  static xstd::Result<std::unique_ptr<GlRenderer>> offscreen(std::shared_ptr<Device> device,
                                                             std::shared_ptr<InstanceBufferStore> store,
                                                             RendererOptions options);
  static xstd::Result<std::unique_ptr<GlRenderer>> for_window(std::shared_ptr<Device> device,
                                                              std::shared_ptr<InstanceBufferStore> store,
                                                              WindowSurfaceFactory make_surface,
                                                              RendererOptions options);
  // A window the platform shows frames in itself: frames are drawn into a
  // retained target and, on the presenting thread, the areas each one
  // changed go to `window` (as with present_later, which is implied).
  static xstd::Result<std::unique_ptr<GlRenderer>> for_window_pixels(std::shared_ptr<Device> device,
                                                                     std::shared_ptr<InstanceBufferStore> store,
                                                                     std::unique_ptr<WindowPixels> window,
                                                                     RendererOptions options);
  ~GlRenderer() override;

  void draw(const zuda::scene::Scene& scene) override;
  // What the target shows is unknown from now on (a window was exposed): the
  // next frame is drawn whole and presented, even with an unchanged scene.
  void forget_shown();
  // With RendererOptions::present_later or a WindowPixels: the last frame
  // drawn is not shown yet (a draw now would wait for it).
  bool present_pending() const;
  // With RendererOptions::present_later or a WindowPixels: sent once the
  // frame on its way now has reached the window, or failed to, from the
  // presenting thread; none when no frame is on its way. Nothing wakes
  // anyone for a frame nobody asked this of.
  std::optional<Presented> when_presented();
  void update_drawable_size(geometry::Size<geometry::DevicePixels> size) override;
  std::shared_ptr<zuda::platform::PlatformAtlas> sprite_atlas() override;
  xstd::Result<void> screenshot(const zuda::scene::Scene& scene, zuda::platform::ByteWriter writer) override;

  geometry::Size<geometry::DevicePixels> drawable_size() const;

  // What an offscreen target shows: the last frame drawn. A window target
  // fails (read a window through `screenshot`).
  xstd::Result<RgbaImage> read_target();

  class Impl;
  GlRenderer(xstd::Badge<GlRenderer>, std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace zuda_gl
