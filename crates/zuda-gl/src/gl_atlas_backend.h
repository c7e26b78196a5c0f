#pragma once

// GlAtlasBackend: the sprite atlas's textures as GL textures of the device's
// share group, so every renderer can draw from them. Monochrome textures are
// GL_R8 (the coverage in the red channel), polychrome ones GL_RGBA8 uploaded
// from blue-green-red-alpha bytes. Rows are uploaded packed (unpack
// alignment 1). A texture's handle holds its kind in the high 32 bits and its
// GL name in the low ones.
//
// Calls come on the main thread, under the atlas's lock, with any context of
// the group current or none (the device's root context is then made
// current).

#include <cstdint>
#include <memory>

#include "zuda/platform/atlas_texture_backend.h"
#include "zuda_gl/device.h"

namespace zuda_gl {

constexpr std::uint32_t gl_texture_name(zuda::platform::BackendTexture texture) {
  return static_cast<std::uint32_t>(texture.id);
}

class GlAtlasBackend final : public zuda::platform::AtlasTextureBackend {
 public:
  explicit GlAtlasBackend(std::shared_ptr<Device> device) : device_(std::move(device)) {}

  std::int32_t max_texture_side() const override;
  xstd::Result<zuda::platform::BackendTexture> create_texture(geometry::Size<geometry::DevicePixels> size,
                                                              zuda::scene::AtlasTextureKind kind) override;
  void upload(zuda::platform::BackendTexture texture, const geometry::Bounds<geometry::DevicePixels>& region,
              std::span<const std::uint8_t> bytes) override;
  void release(zuda::platform::BackendTexture texture) override;

 private:
  std::shared_ptr<Device> device_;
};

}  // namespace zuda_gl
