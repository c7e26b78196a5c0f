#pragma once

// PlatformAtlas: the sprite atlas a window paints glyphs, SVG icons, images and
// emoji from. The painter asks for the tile of a key; on a miss the atlas calls
// the painter's build step, which rasterises the bitmap, and keeps the bitmap
// in one of its textures from then on, so a key is rasterised and uploaded
// once and later requests are a look-up:
//
//   auto tile = atlas.get_or_insert_with(key, [&]() -> PlatformAtlas::BuildResult {
//     return AtlasBitmap{size, std::move(pixels)};
//   });
//
// Keys are of three kinds: a glyph raster (gplyph/render_glyph_params.h), an
// SVG at a raster size and an image frame. Glyphs that are not emoji and SVGs
// go to monochrome textures (one byte of coverage per pixel); emoji and
// images to polychrome ones (blue, green, red, alpha, straight alpha).
//
// Life cycle: the renderer creates a window's atlas and shares it with the
// window, which hands it to its paint operations; it lives while either holds
// it. A key keeps its tile until `remove`; the texture behind a tile stays
// until every key placed in it has been removed. Draw a tile only while its
// key is live: a removed key's texture may go with the last of its keys, and
// the renderer stops the program on a sprite whose texture is gone.
//
// Threads: an atlas may be called from any thread; one lock serialises every
// call, and `get_or_insert_with` holds it while the build step runs. The lock
// is not re-entrant: a build step must not call the same atlas. (In this
// program every caller is on the main thread.)

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "geometry/device_pixels.h"
#include "geometry/size.h"
#include "xstd/error.h"
#include "xstd/function_ref.h"
#include "xstd/fx_hash.h"
#include "xstd/shared_string.h"
#include "zuda/gplyph/render_glyph_params.h"
#include "zuda/scene/atlas_tile.h"

namespace zuda::platform {

// An SVG rasterised at a size.
struct SvgRasterParams {
  xstd::SharedString path;  // the asset path
  geometry::Size<geometry::DevicePixels> size;

  friend bool operator==(const SvgRasterParams&, const SvgRasterParams&) = default;
};

// One frame of a decoded image.
struct ImageRasterParams {
  std::size_t image_id = 0;  // unique per decoded image
  std::size_t frame_index = 0;

  friend constexpr bool operator==(const ImageRasterParams&, const ImageRasterParams&) = default;
};

using AtlasEntryKey = std::variant<gplyph::RenderGlyphParams, SvgRasterParams, ImageRasterParams>;

// The kind of texture a key's bitmap goes to.
constexpr scene::AtlasTextureKind texture_kind(const AtlasEntryKey& key) {
  const auto* glyph = std::get_if<gplyph::RenderGlyphParams>(&key);
  const bool monochrome = glyph != nullptr ? !glyph->is_emoji : std::holds_alternative<SvgRasterParams>(key);
  return monochrome ? scene::AtlasTextureKind::Monochrome : scene::AtlasTextureKind::Polychrome;
}

// What a build step rasterised: the bitmap's size and its pixels, rows packed
// without gaps (one byte per pixel for a monochrome key, four for a
// polychrome one). The bytes are the build step's own or borrowed; borrowed
// bytes need only live until `get_or_insert_with` returns.
struct AtlasBitmap {
  geometry::Size<geometry::DevicePixels> size;
  std::variant<std::vector<std::uint8_t>, std::span<const std::uint8_t>> bytes;

  std::span<const std::uint8_t> view() const {
    return std::visit([](const auto& bytes) { return std::span<const std::uint8_t>(bytes); }, bytes);
  }
};

class PlatformAtlas {
 public:
  // A failure, nothing to draw, or the bitmap.
  using BuildResult = xstd::Result<std::optional<AtlasBitmap>>;
  using Build = xstd::FunctionRef<BuildResult()>;

  virtual ~PlatformAtlas() = default;

  // The key's tile. On a miss `build` is called, once: its failure is
  // returned as it is and its empty answer as nothing, both leaving no
  // entry, so the next request builds again. A bitmap the atlas cannot hold
  // fails with "failed to allocate".
  virtual xstd::Result<std::optional<scene::AtlasTile>> get_or_insert_with(const AtlasEntryKey& key, Build build) = 0;

  // Forgets the key. Its texture goes once no key placed in it remains.
  // Removing a key that has no tile does nothing.
  virtual void remove(const AtlasEntryKey& key) = 0;
};

}  // namespace zuda::platform

template <>
struct std::hash<zuda::platform::SvgRasterParams> {
  std::size_t operator()(const zuda::platform::SvgRasterParams& params) const noexcept {
    return static_cast<std::size_t>(xstd::FxHasher()
                                        .write_text(params.path)
                                        .write_word(static_cast<std::uint32_t>(params.size.width))
                                        .write_word(static_cast<std::uint32_t>(params.size.height))
                                        .finish());
  }
};

template <>
struct std::hash<zuda::platform::ImageRasterParams> {
  std::size_t operator()(const zuda::platform::ImageRasterParams& params) const noexcept {
    return static_cast<std::size_t>(
        xstd::FxHasher().write_word(params.image_id).write_word(params.frame_index).finish());
  }
};
