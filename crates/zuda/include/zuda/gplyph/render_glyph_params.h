#pragma once

// RenderGlyphParams: which raster of a glyph — the atlas key of a glyph and the
// text system's question when it rasterises one. A glyph is drawn at a
// quarter-pixel phase of its origin on each axis (the subpixel variant), so
// one glyph at one size and scale has up to 16 rasters.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "geometry/pixels.h"
#include "geometry/point.h"
#include "xstd/fx_hash.h"
#include "zuda/font/font_id.h"
#include "zuda/gplyph/glyph_id.h"

namespace zuda::gplyph {

struct RenderGlyphParams {
  font::FontId font_id;
  GlyphId glyph_id;
  geometry::Pixels font_size;
  // The phase of the glyph's origin in quarter pixels, x then y, each 0 to 3.
  geometry::Point<std::uint8_t> subpixel_variant;
  float scale_factor = 1.0f;
  bool is_emoji = false;

  // Field by field, sizes by their bits: a key always finds itself, and
  // sizes that differ in any bit are rasterised apart.
  friend constexpr bool operator==(const RenderGlyphParams& a, const RenderGlyphParams& b) {
    return a.font_id == b.font_id && a.glyph_id == b.glyph_id &&
           std::bit_cast<std::uint32_t>(a.font_size.value) == std::bit_cast<std::uint32_t>(b.font_size.value) &&
           a.subpixel_variant == b.subpixel_variant &&
           std::bit_cast<std::uint32_t>(a.scale_factor) == std::bit_cast<std::uint32_t>(b.scale_factor) &&
           a.is_emoji == b.is_emoji;
  }
};

}  // namespace zuda::gplyph

template <>
struct std::hash<zuda::gplyph::RenderGlyphParams> {
  std::size_t operator()(const zuda::gplyph::RenderGlyphParams& params) const noexcept {
    return static_cast<std::size_t>(xstd::FxHasher()
                                        .write_word(params.font_id.value)
                                        .write_word(params.glyph_id.value)
                                        .write_word(std::bit_cast<std::uint32_t>(params.font_size.value))
                                        .write_word(params.subpixel_variant.x)
                                        .write_word(params.subpixel_variant.y)
                                        .write_word(std::bit_cast<std::uint32_t>(params.scale_factor))
                                        .write_word(params.is_emoji)
                                        .finish());
  }
};
