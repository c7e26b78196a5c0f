#pragma once

// Primitive: any one of the seven records a scene holds, numbered in a fixed
// kind order. The number is also the tie-break between equal draw orders when
// the renderer's batches are formed: at one order, shadows draw first, then
// quads, paths, underlines, monochrome and polychrome sprites, surfaces.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <variant>

#include "zuda/scene/paint_surface.h"
#include "zuda/scene/path.h"
#include "zuda/scene/primitives.h"

namespace zuda::scene {

enum class PrimitiveKind : std::uint32_t {
  Shadow = 0,
  Quad = 1,
  Path = 2,
  Underline = 3,
  MonochromeSprite = 4,
  PolychromeSprite = 5,
  Surface = 6,
};

inline constexpr std::size_t kPrimitiveKinds = 7;

// The alternative's index is its kind number.
using Primitive = std::variant<Shadow, Quad, Path, Underline, MonochromeSprite, PolychromeSprite, PaintSurface>;

static_assert(std::variant_size_v<Primitive> == kPrimitiveKinds);

// The record type of a kind.
template <PrimitiveKind Kind>
using PrimitiveOf = std::variant_alternative_t<static_cast<std::size_t>(Kind), Primitive>;

static_assert(std::is_same_v<PrimitiveOf<PrimitiveKind::Shadow>, Shadow> &&
              std::is_same_v<PrimitiveOf<PrimitiveKind::Path>, Path> &&
              std::is_same_v<PrimitiveOf<PrimitiveKind::Surface>, PaintSurface>);

}  // namespace zuda::scene
