#pragma once

// Radius: a corner-radius setting, the theme's or a component's (a
// component without one takes the theme's). Each skin resolves it against
// a radius step of its own choosing, the base, and its own factors for the
// small and large settings (the radix skin's 0.75 and 1.5 by default):
//
//   None     0
//   Small    base × small factor
//   Medium   base
//   Large    base × large factor
//   Full     the largest finite float: round ends however large the box
//   Custom   its own length
//
// It lives below the skins so that behaviour-only components can carry a
// setting for whichever skin draws them.

#include <cstdint>
#include <limits>

#include "geometry/pixels.h"

namespace xsystem::xtheme {

struct RadiusFactors {
  float small = 0.75f;
  float large = 1.5f;
};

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
  constexpr geometry::Pixels resolve(geometry::Pixels base, RadiusFactors factors = {}) const {
    switch (kind_) {
      case Kind::None: return geometry::px(0.0f);
      case Kind::Small: return base * factors.small;
      case Kind::Medium: return base;
      case Kind::Large: return base * factors.large;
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

}  // namespace xsystem::xtheme
