#pragma once

// SliderState: the one record a slider, its thumb and every wrapper around
// it share (SharedSliderState), and the arithmetic that turns it and a
// pointer position into a value.
//
// A value between `min` and `max` (which must hold min <= max), and where it
// sits between them, 0 to 1 (`percentage`). Pointer input snaps to a grid of
// `step` counted from zero, not from `min`, then clamps: with min 0.5, max
// 2.5 and step 1 the pointer gives 1, 2 or 2.5. Values set by code are
// clamped but not snapped.
//
// Pointer input that cannot give a number changes nothing: a track not
// measured yet or of no extent, or a pointer position that is not a number.
// A step that is not a positive finite number leaves the value unsnapped. A
// slider whose min equals its max sits at percentage 0.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "geometry/axis.h"
#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "zuda/style/style.h"
#include "zuda/util/shared_cell.h"

namespace headless::slider {

struct SliderState;

// Run on the whole state at the start of every slider render; it must not
// borrow the shared state again.
using SliderStyleCallback = std::shared_ptr<const std::function<void(SliderState& state)>>;

struct SliderState {
  zuda::style::StyleRefinement style;        // the body
  zuda::style::StyleRefinement style_track;  // the track
  zuda::style::StyleRefinement style_range;  // the filled range
  zuda::style::StyleRefinement style_thumb;  // merged into the thumb's at every render
  // The track in window coordinates, as last prepainted; zero until then.
  geometry::Bounds<geometry::Pixels> track_bounds{};
  SliderStyleCallback on_style;
  float min = 0.0f;
  float max = 100.0f;
  float step = 1.0f;
  float value = 0.0f;
  float percentage = 0.0f;
  // Ignores pointer input, the press and the thumb's drag alike.
  bool disabled = false;
  geometry::Axis axis = geometry::Axis::Horizontal;
  // Counts from the right end (horizontal) or the bottom end (vertical).
  // Not inverted, a vertical slider has its max on top.
  bool inverted = false;

  // ---- What the skins read ----
  std::uint8_t color_variant = 2;  // the theme colour role; 2 is gray
  std::uint8_t color = 26;         // an accent colour id; 26: none, the role's own

  // The filled length: percentage times the track's extent along the axis.
  geometry::Pixels bar_length() const;
};

using SharedSliderState = zuda::util::SharedCell<SliderState>;

SharedSliderState new_slider_state();

// `value` clamped into [min, max] of `state`. Stops the program unless
// min <= max (so also when either is not a number).
float clamp_slider_value(const SliderState& state, float value);

// Where `value` sits between min and max, 0 to 1; 0 when they are equal.
// Stops the program as clamp_slider_value does.
float slider_percentage(const SliderState& state, float value);

// What a pointer at `position` (window coordinates) asks of the slider: the
// fraction of the track it stands at (after inversion) and the snapped,
// clamped value. None when the track is unmeasured, of no extent or not a
// number, or the position is not a number.
struct SliderPointerValue {
  float fraction;
  float value;

  friend bool operator==(const SliderPointerValue&, const SliderPointerValue&) = default;
};
std::optional<SliderPointerValue> slider_pointer_value(const SliderState& state,
                                                       geometry::Point<geometry::Pixels> position);

}  // namespace headless::slider
