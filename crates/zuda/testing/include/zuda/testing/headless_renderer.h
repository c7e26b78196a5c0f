#pragma once

// HeadlessRenderer: the renderer a TestWindow has unless its platform was
// given another (TestPlatform::set_renderer_factory). It draws nothing: it
// counts the frames it is handed and keeps the drawable size, and its sprite
// atlas keeps its pixels in memory (CpuAtlasBackend), so painting works
// without a GPU. A screenshot fails: there are no pixels to take.

#include <memory>

#include "zuda/platform/renderer.h"
#include "zuda/platform/texture_atlas.h"
#include "zuda/testing/cpu_atlas_backend.h"

namespace zuda::testing {

class HeadlessRenderer final : public platform::Renderer {
 public:
  HeadlessRenderer();

  void draw(const scene::Scene& scene) override;
  void update_drawable_size(geometry::Size<geometry::DevicePixels> size) override { drawable_size_ = size; }
  std::shared_ptr<platform::PlatformAtlas> sprite_atlas() override { return atlas_; }
  xstd::Result<void> screenshot(const scene::Scene& scene, platform::ByteWriter writer) override;

  int frames() const { return frames_; }
  geometry::Size<geometry::DevicePixels> drawable_size() const { return drawable_size_; }
  // The atlas's pixels, to read uploads back.
  const CpuAtlasBackend& atlas_backend() const { return *backend_; }

 private:
  std::shared_ptr<CpuAtlasBackend> backend_;
  std::shared_ptr<platform::TextureAtlas> atlas_;
  geometry::Size<geometry::DevicePixels> drawable_size_{};
  int frames_ = 0;
};

}  // namespace zuda::testing
