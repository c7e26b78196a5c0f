#pragma once

// AnimableElement<E>: an element E played through an Animation.
//
//   AnimableElement(card, "card", Animation().set_duration_millis(200))
//       .styles(StyleRefinement().opacity(0), StyleRefinement().opacity(1));
//
// Its start instant is element state under its id (which it must have), so
// the animation begins the first time the element is laid out under that id
// and runs on while the element keeps appearing; an element that misses a
// frame starts over. At every layout:
//   - without a duration the element is laid out as it is (no easing, no
//     callbacks, no frame request);
//   - otherwise the eased progress goes to on_animate, which returns the
//     element to lay out, or else, with styles, the refinement between them
//     is merged into the element's style (text merged field by field);
//   - a complete animation calls on_complete, a running one asks the window
//     for an animation frame; one whose look changes only at `steps(n)`
//     even steps of its duration asks to be drawn again when the next step
//     is due instead, so no frame between steps renders its view.
// The start instant is never reset and nothing records completion, so a
// finished animation calls on_complete again at every later layout: the
// element is rebuilt each frame and that is where its final state is applied.
// Callbacks must therefore be idempotent.
//
// The element is laid out once: laying it out again stops the program
// ("take, backtrace="). Prepaint and paint go to the wrapped element.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "xstd/unique_function.h"
#include "zuda/animation/animation.h"
#include "zuda/element/any_element.h"
#include "zuda/element/element.h"
#include "zuda/element/into_element.h"
#include "zuda/style/style.h"
#include "zuda/style/style_interpolation.h"
#include "zuda/window/required_element_state.h"
#include "zuda/window/window.h"

namespace zuda::animation {

namespace detail {

[[noreturn]] void element_already_taken();
void log_animate();
void log_complete();

// An element whose style an animation can refine (rule 2: text merged).
template <typename E>
concept StyledElement = requires(E& element, const style::StyleRefinement& refinement) {
  element.style().refine_style_(refinement);
};

}  // namespace detail

template <element::Element E>
class AnimableElement {
 public:
  using RequestLayoutState = element::AnyElement;  // the element as laid out this frame
  using PrepaintState = element::NoState;
  using OnAnimate = xstd::UniqueFunction<E(E, window::Window&, app::App&, float)>;
  using OnComplete = xstd::UniqueFunction<void(E&, window::Window&, app::App&)>;

  static constexpr std::string_view missing_id_message = "element id should be set for animation element";

  AnimableElement(E element, element::ElementId id, Animation animation)
      : element_(std::move(element)), animation_(std::move(animation)), id_(std::move(id)) {}

  // The refinements the eased progress moves between (without on_animate).
  AnimableElement styles(style::StyleRefinement from, style::StyleRefinement to) &&
    requires detail::StyledElement<E>
  {
    styles_.emplace(std::move(from), std::move(to));
    return std::move(*this);
  }
  // `f(E, Window&, App&, float eased) -> E`; replaces a previous one.
  template <typename F>
  AnimableElement on_animate(F f) && {
    on_animate_ = OnAnimate(std::move(f));
    return std::move(*this);
  }
  // `f(E&, Window&, App&)`; replaces a previous one.
  template <typename F>
  AnimableElement on_complete(F f) && {
    on_complete_ = OnComplete(std::move(f));
    return std::move(*this);
  }

  // Its look changes only at `count` even steps of each run of the
  // duration (before easing), so it is drawn again only when one is due.
  AnimableElement steps(std::uint32_t count) && {
    if (count > 0) steps_ = count;
    return std::move(*this);
  }

  std::optional<element::ElementId> element_id() const { return id_; }

  element::LayoutRequest<element::AnyElement> request_layout(const element::UniqueElementId* id,
                                                             window::Window& window, app::App& app) {
    return window::with_required_element_state<AnimationState, AnimableElement>(
        id, window, [&](std::optional<AnimationState> stored, window::Window& window) {
          const executor::Instant now = detail::current_instant(app);
          AnimationState state = stored.value_or(AnimationState{now, std::nullopt});
          const std::optional<AnimationProgress> progress = animation_.progress(state.start, now);
          element::AnyElement laid_out =
              element::into_any_element(progress ? animate(*progress, state, now, window, app) : take_element());
          const layout::LayoutId layout_id = laid_out.request_layout(window, app);
          return std::pair<element::LayoutRequest<element::AnyElement>, AnimationState>(
              element::LayoutRequest<element::AnyElement>{layout_id, std::move(laid_out)}, state);
        });
  }

  element::NoState prepaint(const element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>&,
                            element::AnyElement& laid_out, window::Window& window, app::App& app) {
    (void)laid_out.prepaint(window, app);
    return {};
  }

  void paint(const element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>&,
             element::AnyElement& laid_out, element::NoState&, window::Window& window, app::App& app) {
    laid_out.paint(window, app);
  }

 private:
  E take_element() {
    if (!element_) detail::element_already_taken();
    E element = std::move(*element_);
    element_.reset();
    return element;
  }

  // This frame's element: animated, completed or asking for the next frame.
  E animate(AnimationProgress progress, AnimationState& state, executor::Instant now, window::Window& window,
            app::App& app) {
    const float eased = (*animation_.easing())(progress.progress);
    E element = on_animate_ ? animated(eased, window, app) : take_element();
    if constexpr (detail::StyledElement<E>) {
      if (!on_animate_ && styles_) element.style().refine_style_(style::interpolate(styles_->first, styles_->second, eased));
    }
    if (!progress.complete && steps_) {
      ask_for_next_step(state, now, window, app);
    } else if (!progress.complete) {
      window.request_animation_frame();
    } else if (on_complete_) {
      detail::log_complete();
      on_complete_(element, window, app);
    }
    return element;
  }

  // One request per step: the view drawing again before it (for another
  // reason) asks for nothing more.
  void ask_for_next_step(AnimationState& state, executor::Instant now, window::Window& window, app::App& app) {
    const std::chrono::nanoseconds duration = *animation_.duration();
    const std::chrono::nanoseconds step = std::max(duration / *steps_, std::chrono::nanoseconds(1));
    const std::chrono::nanoseconds elapsed = std::max(now - state.start, std::chrono::nanoseconds::zero());
    std::chrono::nanoseconds next = (elapsed / step + 1) * step;
    // A run that does not repeat ends at its duration, where it completes.
    if (!animation_.repeats()) next = std::min(next, duration);
    const executor::Instant due = state.start + next;
    if (state.step_due == due) return;
    state.step_due = due;
    window.request_animation_frame_after(due - now, state.drawn, app);
  }

  E animated(float eased, window::Window& window, app::App& app) {
    detail::log_animate();
    return on_animate_(take_element(), window, app, eased);
  }

  std::optional<E> element_;
  std::optional<std::pair<style::StyleRefinement, style::StyleRefinement>> styles_;
  Animation animation_;
  element::ElementId id_;
  std::optional<std::uint32_t> steps_;
  OnAnimate on_animate_;
  OnComplete on_complete_;
};

}  // namespace zuda::animation
