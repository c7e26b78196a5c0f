#pragma once

// FontId: a font loaded by the platform text system, by its index there.

#include <cstddef>
#include <typeindex>  // std::hash, without the rest of <functional>

#include <fmt/core.h>

#include "zuda/util/debug_formatter.h"

namespace zuda::font {

struct FontId {
  std::size_t value = 0;

  friend constexpr bool operator==(FontId, FontId) = default;
};

}  // namespace zuda::font

template <>
struct std::hash<zuda::font::FontId> {
  std::size_t operator()(zuda::font::FontId id) const noexcept { return std::hash<std::size_t>()(id.value); }
};

// "{:?}": "FontId(3)".
template <>
struct fmt::formatter<zuda::font::FontId> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(zuda::font::FontId id, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "FontId({})", id.value);
  }
};
