#pragma once

// Animations are driven by time, not by counting frames. An animated element
// (animable_element.h) keeps the instant it first appeared in its element
// state; at every layout it measures the time since then against the
// Animation's duration, eases that progress and applies it. While it runs it
// asks the window for another animation frame; the display's frame ticker
// (zuda/platform/frame_ticker.h) turns that into the next draw.
//
//   Animation fade = Animation().set_duration_millis(300).on_easing(easing::ease_in_out);
//
// Progress is measured in 32-bit floats: elapsed seconds over the duration in
// seconds, each as whole seconds plus nanoseconds / 1e9. A progress past 1
// completes a single animation (held at 1) and wraps a repeating one (its
// fractional part); exactly 1 is not complete yet. With no duration nothing
// animates.
//
// The Animator (animator.h) plays named steps with the same settings and
// easings.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "zuda/executor/dispatcher.h"

namespace zuda::app {
class App;
}

namespace zuda::animation {

// A function from progress (0 to 1) to the eased value, shared by every copy
// of the settings that hold it.
using Easing = std::shared_ptr<const std::function<float(float)>>;

namespace easing {

// The progress itself.
float linear(float t);
// 2t² up to the middle, then 1 − (2 − 2t)² / 2.
float ease_in_out(float t);
// 1 − cos(t · π/2).
float ease_in_sine(float t);

// 3·y1·(1 − t)²·t + 3·y2·(1 − t)·t² + t³: the progress itself is the curve's
// parameter, so the x control values are kept but take no part.
class CubicBezier {
 public:
  constexpr CubicBezier(float x1, float y1, float x2, float y2) : x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}
  float operator()(float t) const;

  constexpr float x1() const { return x1_; }
  constexpr float x2() const { return x2_; }

 private:
  float x1_;
  float y1_;
  float x2_;
  float y2_;
};

constexpr CubicBezier cubic_bezier(float x1, float y1, float x2, float y2) { return {x1, y1, x2, y2}; }

}  // namespace easing

// Where an animation stands at one layout.
struct AnimationProgress {
  float progress = 0.0f;  // before easing
  bool complete = false;
};

// The settings of an animation.
class Animation {
 public:
  // No duration, linear easing, no repeat.
  Animation();

  Animation set_duration_millis(std::uint64_t millis) &&;
  Animation repeat() &&;
  // Replaces the easing; the previous one is released.
  template <typename F>
    requires std::is_invocable_r_v<float, const F&, float>
  Animation on_easing(F easing) && {
    easing_ = std::make_shared<const std::function<float(float)>>(std::move(easing));
    return std::move(*this);
  }

  const std::optional<std::chrono::nanoseconds>& duration() const { return duration_; }
  const Easing& easing() const { return easing_; }
  bool repeats() const { return repeat_; }

  // The progress `now` of an animation that started at `start`; none without
  // a duration.
  std::optional<AnimationProgress> progress(executor::Instant start, executor::Instant now) const;

 private:
  std::optional<std::chrono::nanoseconds> duration_;
  Easing easing_;
  bool repeat_ = false;
};

// The start instant of one animated element, kept in its element state so it
// survives from frame to frame while the element keeps appearing.
struct AnimationState {
  executor::Instant start;
  // When the stepped animation asked to be drawn next.
  std::optional<executor::Instant> step_due;
  // Lives with the state, which goes when the animation is no longer drawn:
  // the step it asked for then draws nothing again.
  std::shared_ptr<const std::monostate> drawn = std::make_shared<const std::monostate>();
};

// A duration in seconds as a 32-bit float: whole seconds plus nanoseconds / 1e9.
float seconds_f32(std::chrono::nanoseconds duration);

namespace detail {
// The dispatcher's clock, so tests run on virtual time.
executor::Instant current_instant(const app::App& app);
}  // namespace detail

}  // namespace zuda::animation
