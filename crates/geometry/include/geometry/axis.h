/*
 * Names the two layout axes, with helpers to test for the horizontal one and to swap them.
 */
#pragma once

#include <cstdint>

namespace geometry {

enum class Axis : std::uint8_t { Vertical = 0, Horizontal = 1 };

constexpr bool is_horizontal(Axis axis) { return axis == Axis::Horizontal; }

// The other axis.
constexpr Axis invert(Axis axis) { return is_horizontal(axis) ? Axis::Vertical : Axis::Horizontal; }

}  // namespace geometry
