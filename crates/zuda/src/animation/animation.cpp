/*
 * Turns elapsed time into a fraction of an animation's duration and provides easing curves that
 * map such a fraction to another. progress() reports the plain fraction, without applying the
 * stored easing.
 */
#include "zuda/animation/animation.h"

#include <algorithm>
#include <cmath>

#include "zuda/app/app.h"

namespace zuda::animation {

namespace easing {

float linear(float t) { return t; }

// Two parabolas that meet at 0.5: 0.25 gives 0.125 and 0.75 gives 0.875.
float ease_in_out(float t) {
  if (t < 0.5f) return 2.0f * t * t;
  const float rest = 2.0f - 2.0f * t;
  return 1.0f - rest * rest * 0.5f;
}

float ease_in_sine(float t) {
  constexpr float kPi = 3.1415927f;
  return 1.0f - std::cos(t * kPi * 0.5f);
}

// Evaluates the y polynomial directly at t, with ends fixed at 0 and 1. For y1 = 0 and y2 = 1, t =
// 0.5 gives 0.375 + 0.125 = 0.5.
float CubicBezier::operator()(float t) const {
  const float rest = 1.0f - t;
  return 3.0f * y1_ * rest * rest * t + 3.0f * y2_ * rest * t * t + t * t * t;
}

}  // namespace easing

float seconds_f32(std::chrono::nanoseconds duration) {
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(duration);
  const auto nanos = duration - whole;
  return static_cast<float>(whole.count()) + static_cast<float>(nanos.count()) / 1'000'000'000.0f;
}

Animation::Animation() : easing_(std::make_shared<const std::function<float(float)>>(easing::linear)) {}

Animation Animation::set_duration_millis(std::uint64_t millis) && {
  // 1500 ms becomes 1 s plus 500,000,000 ns.
  duration_ = std::chrono::seconds(millis / 1000) + std::chrono::nanoseconds((millis % 1000) * 1'000'000);
  return std::move(*this);
}

Animation Animation::repeat() && {
  repeat_ = true;
  return std::move(*this);
}

std::optional<AnimationProgress> Animation::progress(executor::Instant start, executor::Instant now) const {
  // Without a duration there is no progress to report, which differs from a zero duration,
  // finished at once.
  if (!duration_) return std::nullopt;
  // Nothing to play: the end at once, rather than the 0/0 of the division.
  if (*duration_ <= std::chrono::nanoseconds::zero()) return AnimationProgress{1.0f, true};
  // A start in the future (a clock that moved back) counts as no time passed.
  const std::chrono::nanoseconds elapsed = std::max(now - start, executor::Instant::duration::zero());
  float progress = seconds_f32(elapsed) / seconds_f32(*duration_);
  // Exactly 1 still counts as running; a later instant reports the end.
  if (progress <= 1.0f) return AnimationProgress{progress, false};
  if (!repeat_) return AnimationProgress{1.0f, true};
  // A repeating animation keeps the fractional part, so 2.25 durations give 0.25, and it does not
  // finish.
  return AnimationProgress{progress - std::trunc(progress), false};
}

namespace detail {
executor::Instant current_instant(const app::App& app) { return app.background_executor().dispatcher()->now(); }
}  // namespace detail

}  // namespace zuda::animation
