#pragma once

// Animator<Step, E>: a view that plays named steps over one element E, one
// AnimatorScene per step. Unlike AnimableElement, a scene does not
// interpolate styles: it hands the eased progress to its callbacks, which
// change the element in place.
//
//   enum class Sidebar { Shown, Hiding, Hidden };
//   Animator<Sidebar, Div> animator;
//   animator.scenes.emplace(Sidebar::Hiding, AnimatorScene<Div>(Animation().set_duration_millis(150))
//                                                .on_animate([](Div& div, Window&, App&, float t) { … }));
//   animator.step = Sidebar::Shown;
//   animator.step_fn = [](const Sidebar& step, App&) -> std::optional<Sidebar> { … };
//
// Life of a scene: it starts when the animator transits to its step (the
// start set to that instant) or, for the first step, at its first render; it
// completes once its duration has passed (at once without one) and stays
// complete, calling on_complete at every render, until the animator leaves
// the step, which resets it so the step can play again.
//
// Rendering takes the element (the owner stores a fresh one before each
// render; without one the animator renders Empty). With a scene for the
// current step the element goes through the scene's transit; a running scene
// asks the window for an animation frame, a completed one moves the animator
// on by itself when auto_transit is set (and asks for the frame that starts
// the next scene). transit() moves on only from a
// completed scene (or a step without one), to the step step_fn names.
//
// Steps are small enumerations with equality, hashing and a text form (fmt).

#include <chrono>
#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "xstd/type_id.h"

#include "xstd/unique_function.h"
#include "zuda/animation/animation.h"
#include "zuda/element/any_element.h"
#include "zuda/element/empty.h"
#include "zuda/element/into_element.h"
#include "zuda/entity/context.h"
#include "zuda/window/window.h"

namespace zuda::animation {

namespace detail {

// Where a scene stands in time; the part of AnimatorScene that does not
// depend on the element.
class SceneClock {
 public:
  explicit SceneClock(const Animation& animation) : duration_(animation.duration()), easing_(animation.easing()) {}

  // One transit's eased progress: starts the scene when it has not started,
  // completes it once its duration has passed (at once without one).
  float advance(executor::Instant now);
  // Back to not started and not complete.
  void reset() {
    start_time_.reset();
    completed_ = false;
  }
  void start(executor::Instant now) { start_time_ = now; }
  void complete() { completed_ = true; }

  bool completed() const { return completed_; }
  const std::optional<executor::Instant>& start_time() const { return start_time_; }

 private:
  std::optional<executor::Instant> start_time_;
  std::optional<std::chrono::nanoseconds> duration_;
  Easing easing_;
  bool completed_ = false;
};

void log_transition(std::string_view step, std::string_view next_step);

}  // namespace detail

template <typename E>
class AnimatorScene {
 public:
  using OnAnimate = xstd::UniqueFunction<void(E&, window::Window&, app::App&, float)>;
  using OnComplete = xstd::UniqueFunction<void(E&, window::Window&, app::App&)>;

  // The animation's duration and easing; its repeat plays no part.
  explicit AnimatorScene(const Animation& animation = Animation()) : clock_(animation) {}

  // A scene that counts as played until the animator next enters its step:
  // a step that starts at rest, at progress 1.
  AnimatorScene start_completed() && {
    clock_.complete();
    return std::move(*this);
  }

  // `f(E&, Window&, App&, float eased)`; replaces a previous one.
  template <typename F>
  AnimatorScene on_animate(F f) && {
    on_animate_ = OnAnimate(std::move(f));
    return std::move(*this);
  }
  // `f(E&, Window&, App&)`; replaces a previous one.
  template <typename F>
  AnimatorScene on_complete(F f) && {
    on_complete_ = OnComplete(std::move(f));
    return std::move(*this);
  }

  // This frame of the scene: the element after its callbacks. on_complete
  // runs at every transit of a completed scene, not only the first.
  E transit(E element, window::Window& window, app::App& app) {
    const float eased = clock_.advance(detail::current_instant(app));
    if (on_animate_) on_animate_(element, window, app, eased);
    if (clock_.completed() && on_complete_) on_complete_(element, window, app);
    return element;
  }

  bool completed() const { return clock_.completed(); }
  const std::optional<executor::Instant>& start_time() const { return clock_.start_time(); }

  // How the animator enters and leaves the scene's step.
  void start_at(executor::Instant now) { clock_.start(now); }
  void reset() { clock_.reset(); }
  // Counts the scene as played, at progress 1 from its next frame on: the
  // owner's way to move on at once from a scene still running.
  void finish() { clock_.complete(); }

 private:
  detail::SceneClock clock_;
  OnAnimate on_animate_;
  OnComplete on_complete_;
};

template <typename Step>
concept AnimatorStep = std::equality_comparable<Step> && std::copy_constructible<Step> && fmt::is_formattable<Step>::value &&
                       requires(const Step& step) {
                         { std::hash<Step>{}(step) } -> std::convertible_to<std::size_t>;
                       };

template <AnimatorStep Step, element::Element E>
class Animator {
 public:
  static constexpr std::string_view type_name =
      xstd::template_type_name<"zuda::animation::animator::animator::Animator", Step, E>();

  using StepFn = std::move_only_function<std::optional<Step>(const Step&, app::App&)>;

  // Taken by every render: store a fresh element before each.
  std::optional<E> element;
  std::unordered_map<Step, AnimatorScene<E>> scenes;
  StepFn step_fn;
  // A completed scene moves the animator on by itself.
  bool auto_transit = false;
  std::optional<Step> step;

  // Moves to the step step_fn names after the current one, unless the
  // current step's scene is still running.
  void transit(app::App& app) {
    if (!step || !step_fn) return;
    std::optional<Step> next = step_fn(*step, app);
    if (!next) return;
    detail::log_transition(fmt::format("{}", *step), fmt::format("{}", *next));
    if (const auto current = scenes.find(*step); current != scenes.end()) {
      if (!current->second.completed()) return;
      current->second.reset();
    }
    if (const auto upcoming = scenes.find(*next); upcoming != scenes.end()) {
      upcoming->second.start_at(detail::current_instant(app));
    }
    step = std::move(next);
  }

  element::AnyElement render(window::Window& window, entity::Context<Animator>& cx) {
    std::optional<E> taken = std::exchange(element, std::nullopt);
    if (!taken) return element::into_any_element(element::Empty{});
    if (!step) return element::into_any_element(std::move(*taken));
    const auto scene = scenes.find(*step);
    if (scene == scenes.end()) return element::into_any_element(std::move(*taken));
    element::AnyElement rendered = element::into_any_element(scene->second.transit(std::move(*taken), window, cx));
    if (!scene->second.completed()) {
      window.request_animation_frame();
    } else if (auto_transit) {
      const Step finished = *step;
      transit(cx);
      // The next scene plays from the next frame on; without asking for it
      // the chain would wait for some other redraw.
      if (step != finished) window.request_animation_frame();
    }
    return rendered;
  }
};

}  // namespace zuda::animation
