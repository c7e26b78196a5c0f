/*
 * Converts scroll distances to pixels and merges successive deltas. A delta holds either Pixels or
 * Lines: the methods test pixels() first and dereference lines() only once that is null.
 */
#include "zuda/mouse/scroll_delta.h"

#include <cmath>

#include <fmt/format.h>

namespace zuda::mouse {
namespace {

// +1 for positive values and +0, -1 for negative values and -0, NaN for NaN.
float sign(float value) { return std::isnan(value) ? value : std::copysign(1.0f, value); }

// The same direction adds up and a reversal drops the earlier distance: 3 then 2 gives 5, 3 then
// -2 gives -2. NaN equals nothing, so with one on either side the newer value stands.
float merge_axis(float earlier, float newer) { return sign(earlier) == sign(newer) ? earlier + newer : newer; }

}  // namespace

ScrollDelta::Pixels ScrollDelta::pixel_delta(geometry::Pixels line_height) const {
  if (const Pixels* exact = pixels()) return *exact;
  const Lines& counted = *lines();
  return {line_height * counted.x, line_height * counted.y};
}

ScrollDelta ScrollDelta::coalesce(const ScrollDelta& newer) const {
  if (const Pixels* earlier = pixels()) {
    const Pixels* later = newer.pixels();
    // Lines and pixels can't be added without a line height, so a change of unit keeps only the
    // newer delta.
    if (later == nullptr) return newer;
    return Pixels{geometry::px(merge_axis(earlier->x.value, later->x.value)),
                  geometry::px(merge_axis(earlier->y.value, later->y.value))};
  }
  const Lines* later = newer.lines();
  if (later == nullptr) return newer;
  return Lines{merge_axis(lines()->x, later->x), merge_axis(lines()->y, later->y)};
}

std::string ScrollDelta::debug_text() const {
  if (const Pixels* exact = pixels()) return fmt::format("Pixels({:?})", *exact);
  return fmt::format("Lines({:?})", *lines());
}

}  // namespace zuda::mouse
