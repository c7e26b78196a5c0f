#pragma once

// Renderer: what turns a window's finished scenes into pixels. The platform
// makes one for each native window it opens (the X11 platform an OpenGL one,
// crates/zuda-gl; the headless platform one that draws nothing) and keeps it
// with the window; the window's frame cycle hands it the scene of every
// frame through the platform window (platform_window.h).
//
//   renderer.update_drawable_size(size);   // the window's size in device pixels
//   renderer.draw(scene);                  // a finished scene: draw and present
//
// `draw` reports nothing: a frame that cannot be drawn is logged and dropped,
// and the next frame tries again. `screenshot` draws a scene the same way but
// into an image of its own, which leaves what the window shows unchanged, and
// writes it to `writer` as an 8-bit RGBA PNG of the drawable's size.
//
// The sprite atlas is the window's: its paint operations put glyphs, icons
// and images into it, and the renderer draws sprites from its textures. It
// lives as long as the renderer or a holder of it.
//
// Threads: the main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "geometry/device_pixels.h"
#include "geometry/size.h"
#include "xstd/error.h"
#include "zuda/Forward.h"
#include "zuda/platform/platform_atlas.h"

namespace zuda::platform {

// Where a screenshot's bytes go, in order; a failure ends the screenshot with it.
using ByteWriter = std::move_only_function<xstd::Result<void>(std::span<const std::uint8_t>)>;

class Renderer {
 public:
  virtual ~Renderer() = default;

  // Draws and presents a finished scene.
  virtual void draw(const scene::Scene& scene) = 0;
  // The size of what the renderer draws into, in device pixels.
  virtual void update_drawable_size(geometry::Size<geometry::DevicePixels> size) = 0;
  virtual std::shared_ptr<PlatformAtlas> sprite_atlas() = 0;
  // Draws a finished scene into an image and writes it to `writer` as a PNG.
  virtual xstd::Result<void> screenshot(const scene::Scene& scene, ByteWriter writer) = 0;
};

}  // namespace zuda::platform
