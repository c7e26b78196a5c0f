#pragma once

// BoxShadow: one shadow cast by an element's box, outside it or (inset)
// inside it. The offset moves the shadow against the box; a positive spread
// grows it on every side, a negative one shrinks it.

#include <vector>

#include <fmt/core.h>

#include "color/hsla.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "zuda/util/debug_formatter.h"

namespace zuda::style {

struct BoxShadow {
  geometry::Pixels blur_radius{};
  color::Hsla color{};
  bool inset = false;
  geometry::Point<geometry::Pixels> offset{};
  geometry::Pixels spread_radius{};

  friend constexpr bool operator==(const BoxShadow&, const BoxShadow&) = default;
};

// The shadows of one box; most have none, one or two.
using BoxShadows = std::vector<BoxShadow>;

}  // namespace zuda::style

template <>
struct fmt::formatter<zuda::style::BoxShadow> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const zuda::style::BoxShadow& shadow, fmt::format_context& ctx) const;
};
