#pragma once

// AtlasTextureBackend: where the texture atlas (texture_atlas.h) keeps its
// pixels. The GPU renderer implements it over its graphics API; the headless
// platform's implementation keeps the pixels in memory (zuda-testing).
//
// The atlas decides what goes where; the backend only creates textures,
// writes rectangles of pixels into them and releases them. Pixel formats
// follow the texture kind:
//   Monochrome  one byte per pixel, the coverage (alpha) of a glyph or SVG;
//   Polychrome  four bytes per pixel, blue, green, red, alpha, alpha straight
//               (not premultiplied).
// A new texture's pixels are transparent (all bytes 0).
//
// Ownership and threads: the atlas holds its backend by shared reference and
// releases every texture it created before dropping it. It calls the backend
// only while holding its own lock, so calls never overlap, and always on the
// thread that called the atlas. A backend bound to a GPU context (whose calls
// must come from the context's thread) therefore requires that every caller
// of its atlas runs there, as the main thread does in this program.

#include <cstddef>
#include <cstdint>
#include <span>

#include "geometry/bounds.h"
#include "geometry/device_pixels.h"
#include "geometry/size.h"
#include "xstd/error.h"
#include "zuda/scene/atlas_tile.h"

namespace zuda::platform {

// A texture as its backend knows it (for a GPU backend, the texture's name).
struct BackendTexture {
  std::uint64_t id = 0;

  friend constexpr bool operator==(BackendTexture, BackendTexture) = default;
};

constexpr std::size_t bytes_per_pixel(scene::AtlasTextureKind kind) {
  return kind == scene::AtlasTextureKind::Monochrome ? 1 : 4;
}

// The largest side of an atlas texture, whatever the backend could make.
inline constexpr std::int32_t kMaxAtlasTextureSide = 16384;

class AtlasTextureBackend {
 public:
  virtual ~AtlasTextureBackend() = default;

  // The largest side of a texture the backend makes: kMaxAtlasTextureSide,
  // or less where the GPU's limit is lower.
  virtual std::int32_t max_texture_side() const { return kMaxAtlasTextureSide; }

  // A transparent texture of `size` (each side 1 to max_texture_side()) holding pixels of `kind`.
  virtual xstd::Result<BackendTexture> create_texture(geometry::Size<geometry::DevicePixels> size,
                                                      scene::AtlasTextureKind kind) = 0;

  // Replaces the pixels of `region`, which lies inside the texture and is not
  // empty, with `bytes`: region.height rows of region.width pixels each, packed
  // without gaps.
  virtual void upload(BackendTexture texture, const geometry::Bounds<geometry::DevicePixels>& region,
                      std::span<const std::uint8_t> bytes) = 0;

  // Frees the texture; its handle is not used again.
  virtual void release(BackendTexture texture) = 0;
};

}  // namespace zuda::platform
