#pragma once

// Radius: a corner-radius setting, the theme's or a component's (a
// component without one takes the theme's). Each skin resolves it against
// a radius step of its own choosing, the base:
//
//   None     0
//   Small    base × 0.75
//   Medium   base
//   Large    base × 1.5
//   Full     the largest finite float: round ends however large the box
//   Custom   its own length

#include <cstdint>
#include <limits>

#include "geometry/pixels.h"

namespace radix_themes::xtheme {

class Radius {
 public:
  enum class Kind : std::uint8_t { None = 0, Small = 1, Medium = 2, Large = 3, Full = 4, Custom = 5 };

  static constexpr Radius none() { return Radius(Kind::None); }
  static constexpr Radius small() { return Radius(Kind::Small); }
  static constexpr Radius medium() { return Radius(Kind::Medium); }
  static constexpr Radius large() { return Radius(Kind::Large); }
  static constexpr Radius full() { return Radius(Kind::Full); }
  static constexpr Radius custom(geometry::Pixels length) { return Radius(Kind::Custom, length); }

  constexpr Kind kind() const { return kind_; }
  // Custom's length; 0 for the others.
  constexpr geometry::Pixels length() const { return length_; }

  // The corner radius for a skin whose medium radius is `base`.
  constexpr geometry::Pixels resolve(geometry::Pixels base) const {
    switch (kind_) {
      case Kind::None: return geometry::px(0.0f);
      case Kind::Small: return base * 0.75f;
      case Kind::Medium: return base;
      case Kind::Large: return base * 1.5f;
      case Kind::Full: return geometry::px(std::numeric_limits<float>::max());
      case Kind::Custom: return length_;
    }
    return base;
  }

  friend constexpr bool operator==(const Radius&, const Radius&) = default;

 private:
  constexpr explicit Radius(Kind kind, geometry::Pixels length = {}) : kind_(kind), length_(length) {}

  Kind kind_;
  geometry::Pixels length_;
};

}  // namespace radix_themes::xtheme
