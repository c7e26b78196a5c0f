#pragma once

// Where a window sits: windowed at its bounds, or maximized or full screen
// with the bounds it returns to. Bounds are logical pixels, top-left origin.

#include <cstdint>

#include "geometry/bounds.h"
#include "geometry/pixels.h"

namespace zuda::window {

class WindowBounds {
 public:
  enum class Kind : std::uint8_t { Windowed, Maximized, Fullscreen };

  static constexpr WindowBounds windowed(geometry::Bounds<geometry::Pixels> bounds) {
    return {Kind::Windowed, bounds};
  }
  static constexpr WindowBounds maximized(geometry::Bounds<geometry::Pixels> bounds) {
    return {Kind::Maximized, bounds};
  }
  static constexpr WindowBounds fullscreen(geometry::Bounds<geometry::Pixels> bounds) {
    return {Kind::Fullscreen, bounds};
  }

  constexpr Kind kind() const { return kind_; }
  constexpr const geometry::Bounds<geometry::Pixels>& bounds() const { return bounds_; }

  friend constexpr bool operator==(const WindowBounds&, const WindowBounds&) = default;

 private:
  constexpr WindowBounds(Kind kind, geometry::Bounds<geometry::Pixels> bounds) : kind_(kind), bounds_(bounds) {}

  Kind kind_;
  geometry::Bounds<geometry::Pixels> bounds_;
};

}  // namespace zuda::window
