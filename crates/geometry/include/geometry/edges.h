#pragma once

// The four edges of a box (padding, margins, border widths), clockwise from the top.

#include <concepts>
#include <optional>

#include "geometry/absolute_length.h"
#include "geometry/definite_length.h"
#include "geometry/detail/largest.h"
#include "geometry/detail/refinement.h"
#include "geometry/length.h"
#include "geometry/mix_state.h"
#include "geometry/pixels.h"
#include "geometry/scaled_pixels.h"
#include "geometry/size.h"
#include "xstd/mixable.h"

namespace geometry {

template <typename T>
struct EdgesRefinement;

template <typename T>
struct Edges {
  T top{};
  T right{};
  T bottom{};
  T left{};

  static constexpr Edges all(const T& value) { return {value, value, value, value}; }

  static constexpr Edges auto_()
    requires std::same_as<T, Length>
  {
    return all(Length::auto_());
  }

  static constexpr Edges zero()
    requires std::same_as<T, DefiniteLength>
  {
    return all(DefiniteLength(px_0()));
  }

  // Top and bottom resolve against the parent's height, left and right against its width.
  constexpr Edges<Pixels> to_pixels(const Size<AbsoluteLength>& parent, Pixels rem_size) const
    requires std::same_as<T, DefiniteLength>
  {
    return {top.to_pixels(parent.height, rem_size), right.to_pixels(parent.width, rem_size),
            bottom.to_pixels(parent.height, rem_size), left.to_pixels(parent.width, rem_size)};
  }

  constexpr Edges<Pixels> to_pixels(Pixels rem_size) const
    requires std::same_as<T, AbsoluteLength>
  {
    return {top.to_pixels(rem_size), right.to_pixels(rem_size), bottom.to_pixels(rem_size), left.to_pixels(rem_size)};
  }

  constexpr Edges<ScaledPixels> scale(float factor) const
    requires std::same_as<T, Pixels>
  {
    return {top.scale(factor), right.scale(factor), bottom.scale(factor), left.scale(factor)};
  }

  // The widest edge, in the IEEE total order.
  constexpr Pixels max() const
    requires std::same_as<T, Pixels>
  {
    return detail::largest_of(top, right, bottom, left);
  }

  // Each part the refinement sets replaces this one's.
  constexpr void refine(const EdgesRefinement<T>& refinement) {
    detail::refine_part(top, refinement.top);
    detail::refine_part(right, refinement.right);
    detail::refine_part(bottom, refinement.bottom);
    detail::refine_part(left, refinement.left);
  }

  friend constexpr bool operator==(const Edges&, const Edges&) = default;
};

// Partial edges: an unset edge says nothing about that edge.
template <typename T>
struct EdgesRefinement {
  std::optional<T> top{};
  std::optional<T> right{};
  std::optional<T> bottom{};
  std::optional<T> left{};

  // Every edge set to `value`.
  static constexpr EdgesRefinement all(const T& value) { return {value, value, value, value}; }

  // Edge by edge: blended where both set it, else self's edge as it was.
  constexpr EdgesRefinement mix(const EdgesRefinement& other, const MixState& state, float t) const
    requires xstd::Mixable<T, MixState>
  {
    return {detail::mix_field(top, other.top, state, t), detail::mix_field(right, other.right, state, t),
            detail::mix_field(bottom, other.bottom, state, t), detail::mix_field(left, other.left, state, t)};
  }

  // Each part `other` sets replaces this one's.
  constexpr void refine(const EdgesRefinement& other) {
    detail::refine_part(top, other.top);
    detail::refine_part(right, other.right);
    detail::refine_part(bottom, other.bottom);
    detail::refine_part(left, other.left);
  }

  // No part is set.
  constexpr bool is_empty() const { return !top && !right && !bottom && !left; }

  friend constexpr bool operator==(const EdgesRefinement&, const EdgesRefinement&) = default;
};

}  // namespace geometry

// "{:?}": "EdgesRefinement { top: Some(4px), .. }".
template <geometry::detail::HasDebugForm T>
struct fmt::formatter<geometry::EdgesRefinement<T>> : geometry::detail::FormParser<geometry::detail::Forms::Debug> {
  fmt::format_context::iterator format(const geometry::EdgesRefinement<T>& edges, fmt::format_context& ctx) const {
    return geometry::detail::write_refinement<T>(
        ctx.out(), "EdgesRefinement",
        {{"top", edges.top}, {"right", edges.right}, {"bottom", edges.bottom}, {"left", edges.left}});
  }
};
