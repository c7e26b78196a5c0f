#pragma once

// GlyphId: a glyph's index within its font.

#include <cstdint>

namespace zuda::gplyph {

struct GlyphId {
  std::uint32_t value = 0;

  friend constexpr bool operator==(GlyphId, GlyphId) = default;
};

}  // namespace zuda::gplyph
