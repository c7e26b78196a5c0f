#pragma once

// GridLocation: where a grid item sits, as a half-open range of grid lines
// per axis, each end a line number, a span count or auto.
//
// "{:?}": "GridLocation { row: Line(1)..Line(3), column: Span(2)..Auto }".

#include <fmt/core.h>

#include "geometry/grid_placement.h"
#include "zuda/util/debug_formatter.h"

namespace zuda::style {

struct GridPlacementRange {
  geometry::GridPlacement start;
  geometry::GridPlacement end;

  friend constexpr bool operator==(const GridPlacementRange&, const GridPlacementRange&) = default;
};

struct GridLocation {
  GridPlacementRange row;
  GridPlacementRange column;

  friend constexpr bool operator==(const GridLocation&, const GridLocation&) = default;
};

}  // namespace zuda::style

template <>
struct fmt::formatter<zuda::style::GridLocation> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const zuda::style::GridLocation& location, fmt::format_context& ctx) const;
};
