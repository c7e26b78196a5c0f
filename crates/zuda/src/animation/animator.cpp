/*
 * Advances an animated scene from its start time to an eased progress value, remembering when it
 * has completed, and logs the moves between animator steps.
 */
#include "zuda/animation/animator.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "xlog/xlog.h"

namespace zuda::animation::detail {

namespace {

constexpr std::string_view kSceneTarget = "zuda::animation::animator::animator_scene";
constexpr std::string_view kAnimatorTarget = "zuda::animation::animator::animator";

std::string instant_text(const std::optional<executor::Instant>& instant) {
  if (!instant) return "None";
  return fmt::format("Some({}ns)", instant->time_since_epoch().count());
}

}  // namespace

float SceneClock::advance(executor::Instant now) {
  XLOG_DEBUG_T(kSceneTarget, "start_time={}", instant_text(start_time_));
  // The first call sets the start, so a scene with a positive duration begins at progress 0.
  if (!start_time_) start_time_ = now;
  float progress = 1.0f;
  // Without a positive duration the scene completes at once and yields the easing of 1, avoiding a
  // division by zero.
  if (!duration_ || *duration_ <= std::chrono::nanoseconds::zero()) {
    completed_ = true;
  } else if (!completed_) {
    const std::chrono::nanoseconds elapsed = std::max(now - *start_time_, executor::Instant::duration::zero());
    progress = seconds_f32(elapsed) / seconds_f32(*duration_);
    // Reaching exactly 1 completes the scene. Later calls skip the clock and keep returning the
    // easing of 1.
    if (progress >= 1.0f) {
      completed_ = true;
      progress = 1.0f;
    }
  }
  return (*easing_)(progress);
}

void log_transition(std::string_view step, std::string_view next_step) {
  XLOG_DEBUG_T(kAnimatorTarget, "animator_step={}, next_animator_step={}", step, next_step);
}

}  // namespace zuda::animation::detail
