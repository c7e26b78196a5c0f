#pragma once

// A point in some unit; x grows rightward and y downward.

#include <cmath>
#include <concepts>
#include <optional>
#include <type_traits>

#include "geometry/detail/format.h"
#include "geometry/detail/refinement.h"
#include "geometry/pixels.h"
#include "geometry/scaled_pixels.h"

namespace geometry {

template <typename T>
struct PointRefinement;

template <typename T>
struct Point {
  T x{};
  T y{};

  template <typename F>
  constexpr auto map(F&& f) const -> Point<std::invoke_result_t<F&, const T&>> {
    return {f(x), f(y)};
  }

  constexpr Point<ScaledPixels> scale(float factor) const
    requires std::same_as<T, Pixels>
  {
    return {x.scale(factor), y.scale(factor)};
  }

  // The distance from the origin: the sum of squares in 32 bits, its square root in 64.
  double magnitude() const
    requires std::same_as<T, Pixels>
  {
    return std::sqrt(static_cast<double>(x.value * x.value + y.value * y.value));
  }

  // Each part the refinement sets replaces this one's.
  constexpr void refine(const PointRefinement<T>& refinement) {
    detail::refine_part(x, refinement.x);
    detail::refine_part(y, refinement.y);
  }

  friend constexpr bool operator==(const Point&, const Point&) = default;
};

constexpr Point<Pixels> point_px_0() { return {px_0(), px_0()}; }

// A partial point: an unset coordinate says nothing about that coordinate.
template <typename T>
struct PointRefinement {
  std::optional<T> x{};
  std::optional<T> y{};

  // Each part `other` sets replaces this one's.
  constexpr void refine(const PointRefinement& other) {
    detail::refine_part(x, other.x);
    detail::refine_part(y, other.y);
  }

  // No part is set.
  constexpr bool is_empty() const { return !x && !y; }

  friend constexpr bool operator==(const PointRefinement&, const PointRefinement&) = default;
};

}  // namespace geometry

// "{:?}": "Point { x: 1 px, y: 2 px }".
template <geometry::detail::HasDebugForm T>
struct fmt::formatter<geometry::Point<T>> : geometry::detail::FormParser<geometry::detail::Forms::Debug> {
  fmt::format_context::iterator format(const geometry::Point<T>& point, fmt::format_context& ctx) const {
    using namespace geometry::detail;
    auto out = write(ctx.out(), "Point { x: ");
    out = write_debug(out, point.x);
    out = write(out, ", y: ");
    out = write_debug(out, point.y);
    return write(out, " }");
  }
};

// "{:?}": "PointRefinement { x: Some(…), .. }".
template <geometry::detail::HasDebugForm T>
struct fmt::formatter<geometry::PointRefinement<T>> : geometry::detail::FormParser<geometry::detail::Forms::Debug> {
  fmt::format_context::iterator format(const geometry::PointRefinement<T>& point, fmt::format_context& ctx) const {
    return geometry::detail::write_refinement<T>(ctx.out(), "PointRefinement", {{"x", point.x}, {"y", point.y}});
  }
};
