#pragma once

// Blending a value toward another by a factor t, the basis of animations:
// t = 0 gives the value itself, t = 1 the other value, and factors outside
// [0, 1] extrapolate (easing curves overshoot).
//
// 32-bit floats blend here; class types blend through a member
//
//   Pixels interpolate(const Pixels& other, float t) const;
//
// and generic code calls xstd::interpolate(from, to, t) for either.

#include <concepts>

namespace xstd {

// t × (other − self) + self, in this order of operations.
constexpr float interpolate(float self, float other, float t) { return t * (other - self) + self; }

template <typename T>
  requires requires(const T& self, const T& other, float t) {
    { self.interpolate(other, t) } -> std::same_as<T>;
  }
constexpr T interpolate(const T& self, const T& other, float t) {
  return self.interpolate(other, t);
}

template <typename T>
concept Interpolatable = requires(const T& self, const T& other, float t) {
  { xstd::interpolate(self, other, t) } -> std::same_as<T>;
};

}  // namespace xstd
