#pragma once

// TextureAtlas: the sprite atlas (platform_atlas.h) over a texture backend
// (atlas_texture_backend.h) — the GPU renderer's, or the in-memory one of the
// headless platform.
//
// Bitmaps are packed into textures of their key's kind. A request is tried in
// the kind's textures from the newest back (the newest most likely has room);
// when none has room, a new texture is made: as large as the bitmap on each
// axis, but at least 1024 and at most 16384 pixels (or the backend's smaller
// limit), so many small bitmaps share one texture (and one sprite batch).
// Each texture counts its live keys — keys given a tile in it and not yet
// removed — and goes, with its slot freed for the next texture of its kind,
// when the count reaches 0.
// Space inside a texture is never reused.
//
// Ownership and threads: see platform_atlas.h and atlas_texture_backend.h.
// The renderer also takes the atlas lock, through `texture`, for each sprite
// batch it draws. Destroying the atlas releases every texture it holds.

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "zuda/platform/atlas_allocator.h"
#include "zuda/platform/atlas_texture_backend.h"
#include "zuda/platform/atlas_texture_list.h"
#include "zuda/platform/platform_atlas.h"

namespace zuda::platform {

class TextureAtlas final : public PlatformAtlas {
 public:
  explicit TextureAtlas(std::shared_ptr<AtlasTextureBackend> backend);
  ~TextureAtlas() override;
  TextureAtlas(const TextureAtlas&) = delete;
  TextureAtlas& operator=(const TextureAtlas&) = delete;

  xstd::Result<std::optional<scene::AtlasTile>> get_or_insert_with(const AtlasEntryKey& key, Build build) override;
  void remove(const AtlasEntryKey& key) override;

  // A texture as the renderer binds it for a sprite batch.
  struct Texture {
    BackendTexture backend;
    geometry::Size<geometry::DevicePixels> size;
  };

  // The texture of `id`. An id naming no live texture — a tile kept after its
  // key was removed — stops the program.
  Texture texture(scene::AtlasTextureId id) const;

 private:
  struct AtlasTexture {
    scene::AtlasTextureId id;
    AtlasAllocator allocator;
    BackendTexture backend;
    std::size_t live_keys = 0;
  };
  using TextureList = AtlasTextureList<AtlasTexture>;

  struct Placement {
    AtlasTexture* texture;
    scene::AtlasTile tile;
  };

  // Places a bitmap of `size` in a texture of `kind`, making a texture when
  // none has room. Holding the lock.
  xstd::Result<Placement> allocate(scene::AtlasTextureKind kind, geometry::Size<geometry::DevicePixels> size);

  TextureList& textures(scene::AtlasTextureKind kind) {
    return kind == scene::AtlasTextureKind::Monochrome ? monochrome_ : polychrome_;
  }
  const TextureList& textures(scene::AtlasTextureKind kind) const {
    return kind == scene::AtlasTextureKind::Monochrome ? monochrome_ : polychrome_;
  }

  mutable std::mutex mutex_;
  std::shared_ptr<AtlasTextureBackend> backend_;
  TextureList monochrome_;
  TextureList polychrome_;
  std::unordered_map<AtlasEntryKey, scene::AtlasTile> tiles_;
};

}  // namespace zuda::platform
