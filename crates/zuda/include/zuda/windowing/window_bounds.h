#pragma once

// Where a window sits: windowed, maximized or full screen, with the native
// window's frame in screen coordinates (logical pixels, top-left origin).
// The application keeps it in its configuration file in the JSON form of
// window_bounds_json.h. Its debug text is the variant's name with the
// bounds in parentheses: "Maximized(Bounds { … })".

#include <cstdint>
#include <string>

#include "geometry/bounds.h"
#include "geometry/pixels.h"

namespace zuda::windowing {

class WindowBounds {
 public:
  enum class Kind : std::uint8_t { Windowed, Maximized, Fullscreen };

  // Windowed at empty bounds at the origin.
  constexpr WindowBounds() : WindowBounds(Kind::Windowed, {}) {}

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

  std::string debug_text() const;

  friend constexpr bool operator==(const WindowBounds&, const WindowBounds&) = default;

 private:
  constexpr WindowBounds(Kind kind, geometry::Bounds<geometry::Pixels> bounds) : kind_(kind), bounds_(bounds) {}

  Kind kind_;
  geometry::Bounds<geometry::Pixels> bounds_;
};

}  // namespace zuda::windowing
