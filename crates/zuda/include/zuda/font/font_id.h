#pragma once

// FontId: a font loaded by the platform text system, by its index there.

#include <cstddef>
#include <functional>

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
