#pragma once

// Where a sprite's bitmap lies in the texture atlas: which texture, which of
// the texture's packed rectangles, and the rectangle itself in device pixels.
// The atlas (platform/texture_atlas.h) hands tiles out; sprites carry them to
// the renderer, which binds the tile's texture and samples the rectangle.
//
// These are GPU instance records, copied byte for byte into the renderer's
// instance buffer: field order, widths and padding are part of the shader
// interface.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "geometry/bounds.h"
#include "geometry/device_pixels.h"

namespace zuda::scene {

// What a texture's pixels hold.
enum class AtlasTextureKind : std::uint32_t {
  // One byte of coverage per pixel: glyphs and SVG masks, tinted when drawn.
  Monochrome = 0,
  // Four bytes per pixel, blue, green, red, alpha: images and emoji.
  Polychrome = 1,
};

// A texture of the atlas: its slot in the list of textures of its kind.
struct AtlasTextureId {
  std::uint32_t index = 0;
  AtlasTextureKind kind = AtlasTextureKind::Monochrome;

  friend constexpr bool operator==(AtlasTextureId, AtlasTextureId) = default;
};

// The id a texture's rectangle packer gave a rectangle; unique within one texture.
struct TileId {
  std::uint32_t _0 = 0;

  friend constexpr bool operator==(TileId, TileId) = default;
  friend constexpr auto operator<=>(TileId, TileId) = default;
};

struct AtlasTile {
  AtlasTextureId texture_id;
  TileId tile_id;
  std::uint32_t padding = 0;  // always 0
  // The top-left corner of the packed rectangle and the bitmap's size.
  geometry::Bounds<geometry::DevicePixels> bounds;

  friend constexpr bool operator==(const AtlasTile&, const AtlasTile&) = default;
};

static_assert(std::is_trivially_copyable_v<AtlasTile> && std::is_standard_layout_v<AtlasTile>);
static_assert(sizeof(AtlasTextureId) == 8);
static_assert(sizeof(AtlasTile) == 32);
static_assert(offsetof(AtlasTile, tile_id) == 8 && offsetof(AtlasTile, padding) == 12 &&
              offsetof(AtlasTile, bounds) == 16);

}  // namespace zuda::scene
