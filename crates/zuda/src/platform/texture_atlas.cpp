/*
 * Packs bitmaps into shared textures and remembers which tile each key got. A lookup that misses
 * builds the bitmap, finds room in an existing texture or creates one, uploads the bytes and
 * records the tile. Each texture counts its live keys, and removing the last one releases it to
 * the backend. One mutex guards lookups, inserts and removals, and monochrome and polychrome
 * textures live in separate lists.
 */
#include "zuda/platform/texture_atlas.h"

#include <algorithm>
#include <ranges>
#include <utility>

#include <fmt/core.h>

#include "xlog/fatal.h"

namespace zuda::platform {
namespace {

using geometry::DevicePixels;

// The side of a new texture for a bitmap side of `side`, on a backend whose
// textures are at most `largest` pixels on a side.
constexpr DevicePixels texture_side(DevicePixels side, std::int32_t largest) {
  // With `largest` 16384, a side of 300 gives 1024, 3000 stays 3000 and 20000 gives 16384. The
  // inner min keeps the lower bound from passing the upper one, which std::clamp requires.
  return std::clamp(side, DevicePixels(std::min(1024, largest)), DevicePixels(largest));
}

}  // namespace

TextureAtlas::TextureAtlas(std::shared_ptr<AtlasTextureBackend> backend) : backend_(std::move(backend)) {}

TextureAtlas::~TextureAtlas() {
  for (TextureList* list : {&monochrome_, &polychrome_}) {
    for (const auto& slot : list->slots()) {
      if (slot) backend_->release(slot->backend);
    }
  }
}

xstd::Result<std::optional<scene::AtlasTile>> TextureAtlas::get_or_insert_with(const AtlasEntryKey& key, Build build) {
  // Held through the build and the upload, so two threads that miss on the same key cannot both
  // insert it.
  std::scoped_lock lock(mutex_);
  if (const auto found = tiles_.find(key); found != tiles_.end()) return found->second;

  const std::optional<AtlasBitmap> bitmap = XTRY(build());
  // A missing bitmap is not remembered: the next call for this key builds again.
  if (!bitmap) return std::nullopt;

  const scene::AtlasTextureKind kind = texture_kind(key);
  const auto [width, height] = bitmap->size;
  // Checked before the sizes are cast to size_t below, where a negative side would become a huge
  // number.
  if (width.value < 0 || height.value < 0) {
    return xstd::fail("a bitmap cannot be {} × {} pixels", width.value, height.value);
  }
  const auto [texture, tile] = XTRY(allocate(kind, bitmap->size));
  const std::span<const std::uint8_t> bytes = bitmap->view();
  if (bytes.size() != static_cast<std::size_t>(width.value) * static_cast<std::size_t>(height.value) *
                          bytes_per_pixel(kind)) {
    return xstd::fail("a {} × {} bitmap of {} bytes per pixel cannot have {} bytes", width.value, height.value,
                      bytes_per_pixel(kind), bytes.size());
  }
  // Counted only once nothing can return an error any more, in step with the key added below.
  texture->live_keys += 1;
  // An empty bitmap still gets a tile and a key, but there is nothing to upload.
  if (!bytes.empty()) backend_->upload(texture->backend, tile.bounds, bytes);
  tiles_.emplace(key, tile);
  return tile;
}

xstd::Result<TextureAtlas::Placement> TextureAtlas::allocate(scene::AtlasTextureKind kind,
                                                              geometry::Size<geometry::DevicePixels> size) {
  TextureList& list = textures(kind);
  const auto tile_in = [&](AtlasTexture& texture, const AtlasAllocator::Allocation& allocation) {
    return Placement{&texture, {texture.id, allocation.id, 0, {allocation.origin, size}}};
  };

  // Tries the newest texture first; slots whose texture was released are empty and skipped.
  for (auto& slot : list.slots() | std::views::reverse) {
    if (!slot) continue;
    if (const auto allocation = slot->allocator.allocate(size)) return tile_in(*slot, *allocation);
  }

  const std::int32_t largest = backend_->max_texture_side();
  const geometry::Size<DevicePixels> texture_size{texture_side(size.width, largest),
                                                  texture_side(size.height, largest)};
  const BackendTexture backend = XTRY(backend_->create_texture(texture_size, kind));
  // The id must name the slot that insert() fills, so next_index() is read before the insertion.
  AtlasTexture& texture = list.insert({{list.next_index(), kind}, AtlasAllocator(texture_size), backend});
  // Too large even for a texture of its own; the new texture stays for the next bitmaps.
  const auto allocation = texture.allocator.allocate(size);
  if (!allocation) return xstd::fail("failed to allocate");
  return tile_in(texture, *allocation);
}

void TextureAtlas::remove(const AtlasEntryKey& key) {
  std::scoped_lock lock(mutex_);
  const auto found = tiles_.find(key);
  if (found == tiles_.end()) return;
  const scene::AtlasTextureId id = found->second.texture_id;
  // The key goes whatever its texture's count: a key left behind would hand
  // out its tile after the texture went with its other keys.
  tiles_.erase(found);

  TextureList& list = textures(id.kind);
  AtlasTexture* texture = list.get(id.index);
  if (texture == nullptr || !(texture->id == id)) return;
  // The tile's own area is not given back to the allocator; space returns only when the whole
  // texture goes. Taking it out of the list leaves the slot empty, which the loops over slots
  // allow for.
  if (--texture->live_keys == 0) backend_->release(list.take(id.index).backend);
}

TextureAtlas::Texture TextureAtlas::texture(scene::AtlasTextureId id) const {
  std::scoped_lock lock(mutex_);
  const AtlasTexture* texture = textures(id.kind).get(id.index);
  // An id whose texture was released ends here, so a tile must not be drawn after its key was
  // removed.
  if (texture == nullptr) {
    xlog::fatal(fmt::format("no {} atlas texture in slot {}",
                            id.kind == scene::AtlasTextureKind::Monochrome ? "monochrome" : "polychrome", id.index));
  }
  return {texture->backend, texture->allocator.size()};
}

}  // namespace zuda::platform
