/*
 * Counts frames instead of painting them and keeps its atlas textures in plain memory, so drawing
 * needs no GPU and a screenshot can only fail.
 */
#include "zuda/testing/headless_renderer.h"

namespace zuda::testing {

HeadlessRenderer::HeadlessRenderer()
    : backend_(std::make_shared<CpuAtlasBackend>()), atlas_(std::make_shared<platform::TextureAtlas>(backend_)) {}

void HeadlessRenderer::draw(const scene::Scene&) { ++frames_; }

xstd::Result<void> HeadlessRenderer::screenshot(const scene::Scene&, platform::ByteWriter) {
  return xstd::fail("the headless renderer keeps no pixels to take a screenshot of");
}

}  // namespace zuda::testing
