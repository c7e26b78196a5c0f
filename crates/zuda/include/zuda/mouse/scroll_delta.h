#pragma once

#include <string>
#include <variant>

#include "geometry/pixels.h"
#include "geometry/point.h"

namespace zuda::mouse {

// The amount of one wheel or trackpad scroll event: exact pixels (trackpads)
// or lines (wheels).
class ScrollDelta {
 public:
  using Pixels = geometry::Point<geometry::Pixels>;
  using Lines = geometry::Point<float>;

  ScrollDelta(Pixels pixels) : delta_(pixels) {}
  ScrollDelta(Lines lines) : delta_(lines) {}

  const Pixels* pixels() const { return std::get_if<Pixels>(&delta_); }
  const Lines* lines() const { return std::get_if<Lines>(&delta_); }

  // The delta in pixels: lines count `line_height` each.
  Pixels pixel_delta(geometry::Pixels line_height) const;

  // Merges a newer event into this earlier one. Deltas of different kinds
  // give the newer one; otherwise each axis sums while both values have the
  // same sign and takes the newer value when the direction changed (or
  // either is NaN).
  ScrollDelta coalesce(const ScrollDelta& newer) const;

  // "Pixels(Point { x: 1 px, y: 2 px })", "Lines(Point { x: 1.0, y: 2.0 })"
  std::string debug_text() const;

  friend bool operator==(const ScrollDelta&, const ScrollDelta&) = default;

 private:
  std::variant<Pixels, Lines> delta_;
};

}  // namespace zuda::mouse
