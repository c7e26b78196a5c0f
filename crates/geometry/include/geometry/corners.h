#pragma once

// The four corners of a box (corner radii), clockwise from the top left.

#include <concepts>
#include <optional>

#include "geometry/absolute_length.h"
#include "geometry/detail/largest.h"
#include "geometry/detail/refinement.h"
#include "geometry/mix_state.h"
#include "geometry/pixels.h"
#include "geometry/scaled_pixels.h"
#include "xstd/mixable.h"

namespace geometry {

template <typename T>
struct CornersRefinement;

template <typename T>
struct Corners {
  T top_left{};
  T top_right{};
  T bottom_right{};
  T bottom_left{};

  static constexpr Corners all(const T& value) { return {value, value, value, value}; }

  constexpr Corners<Pixels> to_pixels(Pixels rem_size) const
    requires std::same_as<T, AbsoluteLength>
  {
    return {top_left.to_pixels(rem_size), top_right.to_pixels(rem_size), bottom_right.to_pixels(rem_size),
            bottom_left.to_pixels(rem_size)};
  }

  constexpr Corners<ScaledPixels> scale(float factor) const
    requires std::same_as<T, Pixels>
  {
    return {top_left.scale(factor), top_right.scale(factor), bottom_right.scale(factor), bottom_left.scale(factor)};
  }

  // The largest radius, in the IEEE total order.
  constexpr Pixels max() const
    requires std::same_as<T, Pixels>
  {
    return detail::largest_of(top_left, top_right, bottom_right, bottom_left);
  }

  // Each part the refinement sets replaces this one's.
  constexpr void refine(const CornersRefinement<T>& refinement) {
    detail::refine_part(top_left, refinement.top_left);
    detail::refine_part(top_right, refinement.top_right);
    detail::refine_part(bottom_right, refinement.bottom_right);
    detail::refine_part(bottom_left, refinement.bottom_left);
  }

  friend constexpr bool operator==(const Corners&, const Corners&) = default;
};

// Partial corners: an unset corner says nothing about that corner.
template <typename T>
struct CornersRefinement {
  std::optional<T> top_left{};
  std::optional<T> top_right{};
  std::optional<T> bottom_right{};
  std::optional<T> bottom_left{};

  // Every corner set to `value`.
  static constexpr CornersRefinement all(const T& value) { return {value, value, value, value}; }

  // Corner by corner: blended where both set it, else self's corner as it was.
  constexpr CornersRefinement mix(const CornersRefinement& other, const MixState& state, float t) const
    requires xstd::Mixable<T, MixState>
  {
    return {detail::mix_field(top_left, other.top_left, state, t),
            detail::mix_field(top_right, other.top_right, state, t),
            detail::mix_field(bottom_right, other.bottom_right, state, t),
            detail::mix_field(bottom_left, other.bottom_left, state, t)};
  }

  // Each part `other` sets replaces this one's.
  constexpr void refine(const CornersRefinement& other) {
    detail::refine_part(top_left, other.top_left);
    detail::refine_part(top_right, other.top_right);
    detail::refine_part(bottom_right, other.bottom_right);
    detail::refine_part(bottom_left, other.bottom_left);
  }

  // No part is set.
  constexpr bool is_empty() const { return !top_left && !top_right && !bottom_right && !bottom_left; }

  friend constexpr bool operator==(const CornersRefinement&, const CornersRefinement&) = default;
};

}  // namespace geometry

// "{:?}": "CornersRefinement { top_left: Some(4px), .. }".
template <geometry::detail::HasDebugForm T>
struct fmt::formatter<geometry::CornersRefinement<T>>
    : geometry::detail::FormParser<geometry::detail::Forms::Debug> {
  fmt::format_context::iterator format(const geometry::CornersRefinement<T>& corners, fmt::format_context& ctx) const {
    return geometry::detail::write_refinement<T>(ctx.out(), "CornersRefinement",
                                                 {{"top_left", corners.top_left},
                                                  {"top_right", corners.top_right},
                                                  {"bottom_right", corners.bottom_right},
                                                  {"bottom_left", corners.bottom_left}});
  }
};
