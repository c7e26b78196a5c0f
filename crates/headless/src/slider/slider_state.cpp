/*
 * Converts between a slider's value, its filled fraction and pointer positions on its track. A
 * pointer position becomes an offset along the axis, then a fraction, then a value that is snapped
 * to the step and clamped to the range. The way back, from value to fraction, uses the same clamp,
 * which ends in a fatal error when the range itself is invalid. Positions are measured against the
 * track bounds held in the state, so those must be filled in before a pointer can be mapped.
 */
#include "headless/slider/slider_state.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "xlog/fatal.h"
#include "xstd/number_text.h"

namespace headless::slider {

namespace {

// The track's extent along the slider's axis.
float along(const SliderState& state, geometry::Size<geometry::Pixels> size) {
  return geometry::is_horizontal(state.axis) ? size.width.value : size.height.value;
}

}  // namespace

geometry::Pixels SliderState::bar_length() const {
  // Used as a fraction, not as 0 to 100: 0.25 on a 200 px track gives a 50 px bar.
  return geometry::Pixels(percentage * along(*this, track_bounds.size));
}

SharedSliderState new_slider_state() { return zuda::util::make_shared_cell<SliderState>(); }

float clamp_slider_value(const SliderState& state, float value) {
  // Written as a negation because comparisons with NaN are false, so a NaN bound lands here too.
  if (!(state.min <= state.max)) {
    xlog::fatal(fmt::format("min > max, or either was NaN. min = {}, max = {}",
                            xstd::format_float(state.min, xstd::FloatStyle::Debug),
                            xstd::format_float(state.max, xstd::FloatStyle::Debug)));
  }
  // A NaN value fails both comparisons and is returned unchanged; slider_pointer_value tests for
  // it afterwards.
  if (value < state.min) return state.min;
  if (value > state.max) return state.max;
  return value;
}

float slider_percentage(const SliderState& state, float value) {
  const float clamped = clamp_slider_value(state, value);
  // Equal bounds would divide zero by zero. The clamp above still runs first, so a bad range is
  // reported.
  if (state.max == state.min) return 0.0f;
  return (clamped - state.min) / (state.max - state.min);
}

std::optional<SliderPointerValue> slider_pointer_value(const SliderState& state,
                                                       geometry::Point<geometry::Pixels> position) {
  const bool horizontal = geometry::is_horizontal(state.axis);
  const float extent = along(state, state.track_bounds.size);
  // A track that was never laid out, or has no length, maps no position.
  if (!(extent > 0.0f) || !std::isfinite(extent)) return std::nullopt;
  const geometry::Point<geometry::Pixels>& origin = state.track_bounds.origin;
  const float offset = horizontal ? (position.x - origin.x).value : (position.y - origin.y).value;
  if (std::isnan(offset)) return std::nullopt;

  // The clamp lets a drag past either end hold at that end. 50 px along a 200 px track gives 0.25,
  // or 0.75 when inverted.
  float fraction = std::clamp(offset, 0.0f, extent) / extent;
  if (state.inverted) fraction = 1.0f - fraction;
  const float span = state.max - state.min;
  // Not inverted, a vertical slider has its max at the top.
  const float raw = horizontal ? span * fraction + state.min : state.max - span * fraction;

  // The grid counts from zero; halves round away from it.
  const bool snaps = std::isfinite(state.step) && state.step > 0.0f;
  // With step 10, raw 25 becomes 2.5, rounds to 3 and gives 30. The result can leave the range (97
  // snaps to 100 with max 98), hence the clamp after it.
  const float snapped = snaps ? std::round(raw / state.step) * state.step : raw;
  float value = clamp_slider_value(state, snapped);
  if (std::isnan(value)) return std::nullopt;
  if (value == 0.0f) value = 0.0f;  // no negative zero
  // The fraction is the pointer's own, before snapping: on a horizontal 0 to 10 range with step 5,
  // fraction 0.3 comes back with value 5.
  return SliderPointerValue{fraction, value};
}

}  // namespace headless::slider
