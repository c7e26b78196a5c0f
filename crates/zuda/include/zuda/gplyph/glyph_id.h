/*
 * Wraps a 32-bit index in its own type, so a bare integer does not silently convert to one, and
 * makes it printable through fmt.
 */
#pragma once

// GlyphId: a glyph's index within its font.

#include <cstdint>

#include <fmt/core.h>

#include "zuda/util/debug_formatter.h"

namespace zuda::gplyph {

struct GlyphId {
  std::uint32_t value = 0;

  // Equality only: sorting or an ordered container needs its own comparator.
  friend constexpr bool operator==(GlyphId, GlyphId) = default;
};

}  // namespace zuda::gplyph

// "{:?}": "GlyphId(42)".
template <>
struct fmt::formatter<zuda::gplyph::GlyphId> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(zuda::gplyph::GlyphId id, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "GlyphId({})", id.value);
  }
};
