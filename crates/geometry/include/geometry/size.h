#pragma once

// A size in some unit. A size may be zero or negative.

#include <concepts>
#include <optional>

#include "geometry/detail/float.h"
#include "geometry/detail/format.h"
#include "geometry/detail/refinement.h"
#include "geometry/device_pixels.h"
#include "geometry/length.h"
#include "geometry/pixels.h"
#include "geometry/scaled_pixels.h"

namespace geometry {

template <typename T>
struct SizeRefinement;

template <typename T>
struct Size {
  T width{};
  T height{};

  static constexpr Size auto_()
    requires std::same_as<T, Length>
  {
    return {Length::auto_(), Length::auto_()};
  }

  constexpr Size<ScaledPixels> scale(float factor) const
    requires std::same_as<T, Pixels>
  {
    return {width.scale(factor), height.scale(factor)};
  }

  // The drawable size on a display: each side times the scale factor, rounded
  // halves away from zero, saturated into 32 bits (NaN gives 0).
  Size<DevicePixels> to_device_pixels(float scale_factor) const
    requires std::same_as<T, Pixels>
  {
    const auto device = [scale_factor](Pixels side) {
      return DevicePixels(detail::saturating_i32((side * scale_factor).round().value));
    };
    return {device(width), device(height)};
  }

  // Each part the refinement sets replaces this one's.
  constexpr void refine(const SizeRefinement<T>& refinement) {
    detail::refine_part(width, refinement.width);
    detail::refine_part(height, refinement.height);
  }

  friend constexpr bool operator==(const Size&, const Size&) = default;
};

constexpr Size<Pixels> size_px_0() { return {px_0(), px_0()}; }

// A partial size: an unset side says nothing about that side.
template <typename T>
struct SizeRefinement {
  std::optional<T> width{};
  std::optional<T> height{};

  // Each part `other` sets replaces this one's.
  constexpr void refine(const SizeRefinement& other) {
    detail::refine_part(width, other.width);
    detail::refine_part(height, other.height);
  }

  // No part is set.
  constexpr bool is_empty() const { return !width && !height; }

  friend constexpr bool operator==(const SizeRefinement&, const SizeRefinement&) = default;
};

}  // namespace geometry

// "{:?}": "Size { 10 px × 20 px }".
template <geometry::detail::HasDebugForm T>
struct fmt::formatter<geometry::Size<T>> : geometry::detail::FormParser<geometry::detail::Forms::Debug> {
  fmt::format_context::iterator format(const geometry::Size<T>& size, fmt::format_context& ctx) const {
    using namespace geometry::detail;
    auto out = write(ctx.out(), "Size { ");
    out = write_debug(out, size.width);
    out = write(out, " \u00d7 ");
    out = write_debug(out, size.height);
    return write(out, " }");
  }
};

// "{:?}": "SizeRefinement { width: Some(…), .. }".
template <geometry::detail::HasDebugForm T>
struct fmt::formatter<geometry::SizeRefinement<T>> : geometry::detail::FormParser<geometry::detail::Forms::Debug> {
  fmt::format_context::iterator format(const geometry::SizeRefinement<T>& size, fmt::format_context& ctx) const {
    return geometry::detail::write_refinement<T>(ctx.out(), "SizeRefinement",
                                                 {{"width", size.width}, {"height", size.height}});
  }
};
