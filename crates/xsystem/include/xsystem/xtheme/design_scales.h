#pragma once

// The four design scales the component skins take their font sizes, line
// heights, spacings and corner radii from: fixed base values in pixels, each
// multiplied by the factor (32-bit float arithmetic). The skins build them
// with factor 1.0; one spacing scale uses 0.825 (the float 0.824999988) or
// 0.875.

#include <array>

#include "geometry/pixels.h"

namespace xsystem::xtheme {

namespace detail {
template <std::size_t N>
constexpr std::array<geometry::Pixels, N> scaled(const std::array<float, N>& base, float factor) {
  std::array<geometry::Pixels, N> scale{};
  for (std::size_t i = 0; i < N; ++i) scale[i] = geometry::px(base[i] * factor);
  return scale;
}
}  // namespace detail

// 12, 14, 16, 18, 20, 24, 28, 35, 60
constexpr std::array<geometry::Pixels, 9> font_size_scale(float factor) {
  return detail::scaled<9>({12, 14, 16, 18, 20, 24, 28, 35, 60}, factor);
}

// 16, 20, 24, 26, 28, 30, 36, 40, 60
constexpr std::array<geometry::Pixels, 9> line_height_scale(float factor) {
  return detail::scaled<9>({16, 20, 24, 26, 28, 30, 36, 40, 60}, factor);
}

// 4, 8, 12, 16, 24, 32, 40, 48, 64
constexpr std::array<geometry::Pixels, 9> space_scale(float factor) {
  return detail::scaled<9>({4, 8, 12, 16, 24, 32, 40, 48, 64}, factor);
}

// 3, 4, 6, 8, 12, 16
constexpr std::array<geometry::Pixels, 6> radius_scale(float factor) {
  return detail::scaled<6>({3, 4, 6, 8, 12, 16}, factor);
}

}  // namespace xsystem::xtheme
