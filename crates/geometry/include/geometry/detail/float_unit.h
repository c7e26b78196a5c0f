#pragma once

// Arithmetic shared by the float units (Pixels, ScaledPixels, Rems): values of
// one unit add and subtract, divide into a plain ratio, and scale by plain
// numbers. Nothing converts between units here.

namespace geometry::detail {

template <typename Unit>
struct FloatUnit {
  float value = 0.0f;

  constexpr FloatUnit() = default;
  constexpr explicit FloatUnit(float value) : value(value) {}

  friend constexpr Unit operator-(Unit a) { return Unit(-a.value); }
  friend constexpr Unit operator+(Unit a, Unit b) { return Unit(a.value + b.value); }
  friend constexpr Unit operator-(Unit a, Unit b) { return Unit(a.value - b.value); }
  friend constexpr Unit operator*(Unit a, float factor) { return Unit(a.value * factor); }
  friend constexpr Unit operator*(float factor, Unit a) { return Unit(factor * a.value); }
  friend constexpr Unit operator/(Unit a, float divisor) { return Unit(a.value / divisor); }
  friend constexpr float operator/(Unit a, Unit b) { return a.value / b.value; }

  friend constexpr Unit& operator+=(Unit& a, Unit b) { return a = a + b; }
  friend constexpr Unit& operator-=(Unit& a, Unit b) { return a = a - b; }
  friend constexpr Unit& operator*=(Unit& a, float factor) { return a = a * factor; }
  friend constexpr Unit& operator/=(Unit& a, float divisor) { return a = a / divisor; }

  // Numeric equality: −0 equals +0 and NaN equals nothing. Orderings, where a
  // unit has one, are its own.
  friend constexpr bool operator==(Unit a, Unit b) { return a.value == b.value; }
};

}  // namespace geometry::detail
