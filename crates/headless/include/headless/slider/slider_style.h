#pragma once

// The looks of a slider: the style traits a skin implements for its parts,
// and the geometry functions both use.
//
// A style trait is one operation of a skin type T for a theme type Theme
// that takes a refinement by value, reads the shared slider state and the
// theme, and returns the refinement with the skin's fields set:
//
//   struct SliderSkin {
//     StyleRefinement refine_slider_range_polychromy(StyleRefinement style, const SharedSliderState& state,
//                                                    const Theme& theme) const;
//   };
//
// A wrapper computes them on every render and hands them over with the
// SliderLike setters (set_style_, set_style_track_, …).

#include <array>
#include <concepts>
#include <utility>

#include "geometry/axis.h"
#include "geometry/pixels.h"
#include "headless/slider/slider_state.h"
#include "zuda/style/style.h"

namespace headless::slider {

// ---- Style traits ----------------------------------------------------------------

template <typename T, typename Theme>
concept SliderRangeGeometry = requires(const T& skin, zuda::style::StyleRefinement style,
                                       const SharedSliderState& state, const Theme& theme) {
  { skin.refine_slider_range_geometry(std::move(style), state, theme) } -> std::same_as<zuda::style::StyleRefinement>;
};

template <typename T, typename Theme>
concept SliderRangePolychromy = requires(const T& skin, zuda::style::StyleRefinement style,
                                         const SharedSliderState& state, const Theme& theme) {
  {
    skin.refine_slider_range_polychromy(std::move(style), state, theme)
  } -> std::same_as<zuda::style::StyleRefinement>;
};

template <typename T, typename Theme>
concept SliderThumbPolychromy = requires(const T& skin, zuda::style::StyleRefinement style,
                                         const SharedSliderState& state, const Theme& theme) {
  {
    skin.refine_slider_thumb_polychromy(std::move(style), state, theme)
  } -> std::same_as<zuda::style::StyleRefinement>;
};

template <typename T, typename Theme>
concept SliderTrackPolychromy = requires(const T& skin, zuda::style::StyleRefinement style,
                                         const SharedSliderState& state, const Theme& theme) {
  {
    skin.refine_slider_track_polychromy(std::move(style), state, theme)
  } -> std::same_as<zuda::style::StyleRefinement>;
};

// ---- Geometry --------------------------------------------------------------------

// The nine steps of a skin's spacing scale (4, 8, 12, 16, 24, 32, 40, 48,
// 64 px at factor 1); s1 and s2 below are its first two.
using SliderSpaceScale = std::array<geometry::Pixels, 9>;

// The body: s2 + s1 thick across the axis and full length along it, its
// content centred across; never shrunk.
zuda::style::StyleRefinement refine_slider_geometry(zuda::style::StyleRefinement style, geometry::Axis axis,
                                                    const SliderSpaceScale& space);

// The track: positioned relative, s2 thick, full length, fully rounded.
zuda::style::StyleRefinement refine_slider_track_geometry(zuda::style::StyleRefinement style, geometry::Axis axis,
                                                          const SliderSpaceScale& space);

// The range: absolute from the start of the track (its far end when
// inverted), `bar_length` long and full thickness, fully rounded.
zuda::style::StyleRefinement refine_slider_range_geometry(zuda::style::StyleRefinement style, bool inverted,
                                                          geometry::Axis axis, geometry::Pixels bar_length);

// The thumb: a fully rounded square of s2 + s1 + 6 px.
zuda::style::StyleRefinement refine_slider_thumb_geometry(zuda::style::StyleRefinement style,
                                                          const SliderSpaceScale& space);

}  // namespace headless::slider
