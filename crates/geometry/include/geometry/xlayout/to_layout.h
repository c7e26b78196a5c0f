#pragma once

// Style values converted for the layout engine. The engine receives every
// absolute length in device pixels: pixels times the window's scale factor,
// rems times the rem size and then times the scale factor. Fractions become
// percentages with the same number; auto stays auto.
//
//   auto width = xlayout::to_layout<xlayout::Dimension>(style.width, rem_size, scale_factor);
//
// Available space and grid placements need neither rem size nor scale factor:
// to_engine and from_engine convert them kind for kind, numbers unchanged.

#include <algorithm>
#include <concepts>
#include <limits>

#include "geometry/absolute_length.h"
#include "geometry/available_space.h"
#include "geometry/definite_length.h"
#include "geometry/grid_placement.h"
#include "geometry/length.h"
#include "geometry/pixels.h"
#include "geometry/scaled_pixels.h"
#include "geometry/xlayout/values.h"

namespace geometry::xlayout {

// One conversion from a style value to an engine value, specialised below.
template <typename Target, typename Source>
struct LayoutConversion;

template <typename Source, typename Target>
concept ToLayout = requires(const Source& value, Pixels rem_size, float scale_factor) {
  { LayoutConversion<Target, Source>::convert(value, rem_size, scale_factor) } -> std::same_as<Target>;
};

template <typename Target, typename Source>
  requires ToLayout<Source, Target>
constexpr Target to_layout(const Source& value, Pixels rem_size, float scale_factor) {
  return LayoutConversion<Target, Source>::convert(value, rem_size, scale_factor);
}

// Device pixels of an absolute length. A finite length stays finite: the
// largest float, which a style gives to say "no limit", would otherwise
// overflow to infinity at any scale above 1, and the engine reads an
// infinite size as none at all (a maximum of 0).
template <>
struct LayoutConversion<float, AbsoluteLength> {
  static constexpr float convert(const AbsoluteLength& length, Pixels rem_size, float scale_factor) {
    constexpr float kLargest = std::numeric_limits<float>::max();
    const Pixels logical = length.to_pixels(rem_size);
    const ScaledPixels device = logical.scale(scale_factor);
    const bool finite = logical.value >= -kLargest && logical.value <= kLargest;
    return finite ? std::clamp(device.value, -kLargest, kLargest) : device.value;
  }
};

template <>
struct LayoutConversion<LengthPercentage, AbsoluteLength> {
  static constexpr LengthPercentage convert(const AbsoluteLength& length, Pixels rem_size, float scale_factor) {
    return LengthPercentage::length(to_layout<float>(length, rem_size, scale_factor));
  }
};

namespace detail {

// A fraction becomes the percentage with the same number, an absolute length its device pixels.
template <typename Engine>
constexpr Engine definite_to_layout(const DefiniteLength& length, Pixels rem_size, float scale_factor) {
  if (const auto fraction = length.fraction()) return Engine::percent(*fraction);
  return Engine::length(to_layout<float>(*length.absolute(), rem_size, scale_factor));
}

template <typename Engine>
constexpr Engine length_to_layout(const Length& length, Pixels rem_size, float scale_factor) {
  if (length.is_auto()) return Engine::auto_();
  return definite_to_layout<Engine>(*length.definite(), rem_size, scale_factor);
}

}  // namespace detail

template <>
struct LayoutConversion<LengthPercentage, DefiniteLength> {
  static constexpr LengthPercentage convert(const DefiniteLength& length, Pixels rem_size, float scale_factor) {
    return detail::definite_to_layout<LengthPercentage>(length, rem_size, scale_factor);
  }
};

template <>
struct LayoutConversion<LengthPercentageAuto, DefiniteLength> {
  static constexpr LengthPercentageAuto convert(const DefiniteLength& length, Pixels rem_size, float scale_factor) {
    return detail::definite_to_layout<LengthPercentageAuto>(length, rem_size, scale_factor);
  }
};

template <>
struct LayoutConversion<LengthPercentageAuto, Length> {
  static constexpr LengthPercentageAuto convert(const Length& length, Pixels rem_size, float scale_factor) {
    return detail::length_to_layout<LengthPercentageAuto>(length, rem_size, scale_factor);
  }
};

template <>
struct LayoutConversion<Dimension, Length> {
  static constexpr Dimension convert(const Length& length, Pixels rem_size, float scale_factor) {
    return detail::length_to_layout<Dimension>(length, rem_size, scale_factor);
  }
};

constexpr AvailableSpace to_engine(geometry::AvailableSpace space) {
  switch (space.kind()) {
    case geometry::AvailableSpace::Kind::Definite:
      return AvailableSpace::definite(space.definite()->value);
    case geometry::AvailableSpace::Kind::MinContent:
      return AvailableSpace::min_content();
    case geometry::AvailableSpace::Kind::MaxContent:
      break;
  }
  return AvailableSpace::max_content();
}

constexpr geometry::AvailableSpace from_engine(AvailableSpace space) {
  switch (space.kind) {
    case AvailableSpace::Kind::Definite:
      return Pixels(space.value);
    case AvailableSpace::Kind::MinContent:
      return geometry::AvailableSpace::min_content();
    case AvailableSpace::Kind::MaxContent:
      break;
  }
  return geometry::AvailableSpace::max_content();
}

constexpr GridPlacement to_engine(geometry::GridPlacement placement) {
  if (const auto line = placement.line_number()) return GridPlacement::line_at(*line);
  if (const auto count = placement.span_count()) return GridPlacement::span_of(*count);
  return GridPlacement::auto_();
}

}  // namespace geometry::xlayout
