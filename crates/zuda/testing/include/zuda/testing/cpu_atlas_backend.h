#pragma once

// CpuAtlasBackend: an atlas texture backend that keeps the pixels in memory —
// the headless platform's, and what tests read an atlas's uploads back from.
// A texture's memory is reserved zeroed and only touched where pixels are
// written, so even a 16384 × 16384 texture costs little until it is used.
//
// Like every backend it is called under its atlas's lock; reading it back is
// for the thread that owns the atlas, between atlas calls.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <unordered_map>

#include "zuda/platform/atlas_texture_backend.h"

namespace zuda::testing {

class CpuAtlasBackend final : public platform::AtlasTextureBackend {
 public:
  class Texture {
   public:
    Texture(geometry::Size<geometry::DevicePixels> size, scene::AtlasTextureKind kind);

    geometry::Size<geometry::DevicePixels> size() const { return size_; }
    scene::AtlasTextureKind kind() const { return kind_; }
    // The bytes of the pixel at (x, y), which lies inside the texture.
    std::span<const std::uint8_t> pixel(std::int32_t x, std::int32_t y) const;

   private:
    friend class CpuAtlasBackend;
    std::span<std::uint8_t> row(std::int32_t y);

    struct Free {
      void operator()(std::uint8_t* pixels) const { std::free(pixels); }
    };

    geometry::Size<geometry::DevicePixels> size_;
    scene::AtlasTextureKind kind_;
    std::unique_ptr<std::uint8_t[], Free> pixels_;
  };

  // `max_texture_side` plays a GPU whose textures are smaller than the atlas's own limit.
  explicit CpuAtlasBackend(std::int32_t max_texture_side = platform::kMaxAtlasTextureSide)
      : max_texture_side_(max_texture_side) {}

  std::int32_t max_texture_side() const override { return max_texture_side_; }
  xstd::Result<platform::BackendTexture> create_texture(geometry::Size<geometry::DevicePixels> size,
                                                        scene::AtlasTextureKind kind) override;
  // Stops the program for a region outside the texture or bytes of the wrong length.
  void upload(platform::BackendTexture texture, const geometry::Bounds<geometry::DevicePixels>& region,
              std::span<const std::uint8_t> bytes) override;
  // Stops the program for a texture that is not live.
  void release(platform::BackendTexture texture) override;

  // The live texture of a handle, or null once it was released.
  const Texture* texture(platform::BackendTexture texture) const;
  std::size_t live_textures() const { return textures_.size(); }

 private:
  std::int32_t max_texture_side_;
  std::unordered_map<std::uint64_t, Texture> textures_;
  std::uint64_t next_id_ = 1;
};

}  // namespace zuda::testing
