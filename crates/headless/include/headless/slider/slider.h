#pragma once

// Slider: the behaviour-only slider entity: a body holding a track, a
// filled range and a draggable thumb, drawn from the SliderState it shares
// (slider_state.h) with its Thumb entity and any wrapper over the same
// record. It draws nothing of its own: a skin writes the body, track, range
// and thumb refinements into the state before each draw.
//
//   Entity<Slider> slider = slider_entity(app);
//   slider.update(app, [](Slider& slider, Context<Slider>& cx) {
//     { auto state = slider.state_ref_mut(); state->min = 0; state->max = 2; state->step = 0.1f; }
//     slider.set_value_(0.7f, cx);
//   });
//
// Pointer input: a left press on the body, or a drag of the thumb, turns
// the pointer position into a value (slider_pointer_value), stores it,
// emits it as the slider's event (a float) and notifies. Nothing happens
// while the slider is disabled, or for a drag of another slider's thumb.
// set_value_ stores and notifies without emitting.
//
// Each frame: the render merges `style_thumb` into the thumb's own style
// (which accumulates), runs `on_style` on the state and builds the tree; the
// track's canvas records `track_bounds` at prepaint (without notifying); the
// thumb, a child view, places itself `bar_length` along the track and shows
// the value in a tooltip.
//
// Ownership: the slider holds its thumb; the thumb holds the slider weakly,
// and the pointer listeners hold it weakly, so dropping the last handle of
// the slider releases both entities.
//
// Main thread only.

#include <string_view>
#include <utility>

#include "geometry/pixels.h"
#include "geometry/point.h"
#include "headless/slider/slider_state.h"
#include "xlog/xlog.h"
#include "xstd/number_text.h"
#include "zuda/components/div.h"
#include "zuda/element/empty.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/entity/entity_id.h"
#include "zuda/event/event_emitter.h"
#include "zuda/style/style.h"
#include "zuda/style/styled.h"
#include "zuda/Forward.h"

namespace headless::slider {

inline constexpr std::string_view kSliderLikeTarget = "headless::components::slider::slider::slider_like";

// The operations of everything that holds a slider's state; Self gives
// `SharedSliderState state() const` and emits float.
template <typename Self>
class SliderLike {
 public:
  // Borrows of the shared state; a conflicting borrow stops the program.
  auto state_ref() const { return self().state()->borrow(); }
  auto state_ref_mut() { return self().state()->borrow_mut(); }

  // Stores `value` clamped into [min, max] (not snapped) and notifies;
  // emits nothing. Stops the program unless min <= max.
  Self& set_value_(float value, zuda::entity::Context<Self>& cx) {
    {
      auto state = state_ref_mut();
      state->value = clamp_slider_value(*state, value);
      state->percentage = slider_percentage(*state, state->value);
    }
    cx.notify();
    return static_cast<Self&>(*this);
  }

  // Recomputes the percentage from the value (after min or max changed).
  float compute_percentage() {
    auto state = state_ref_mut();
    state->percentage = slider_percentage(*state, state->value);
    return state->percentage;
  }

  // Pointer input at `position` (window coordinates): the value there is
  // stored, emitted and notified; a position that gives none, or a
  // disabled slider, changes nothing.
  void compute_value_from_position(geometry::Point<geometry::Pixels> position, zuda::entity::Context<Self>& cx) {
    std::optional<SliderPointerValue> next;
    {
      auto state = state_ref_mut();
      if (state->disabled) return;
      next = slider_pointer_value(*state, position);
      if (!next) return;
      state->value = next->value;
      state->percentage = slider_percentage(*state, next->value);
    }
    XLOG_DEBUG_T(kSliderLikeTarget, "percentage={}, value={}",
                 xstd::format_float(next->fraction, xstd::FloatStyle::Display),
                 xstd::format_float(next->value, xstd::FloatStyle::Display));
    cx.emit(next->value);
    cx.notify();
  }

  // Each replaces one refinement of the state.
  Self& set_style_(zuda::style::StyleRefinement style) {
    state_ref_mut()->style = std::move(style);
    return static_cast<Self&>(*this);
  }
  Self& set_style_track_(zuda::style::StyleRefinement style) {
    state_ref_mut()->style_track = std::move(style);
    return static_cast<Self&>(*this);
  }
  Self& set_style_range_(zuda::style::StyleRefinement style) {
    state_ref_mut()->style_range = std::move(style);
    return static_cast<Self&>(*this);
  }
  Self& set_style_thumb_(zuda::style::StyleRefinement style) {
    state_ref_mut()->style_thumb = std::move(style);
    return static_cast<Self&>(*this);
  }

 private:
  const Self& self() const { return static_cast<const Self&>(*this); }
};

class Slider;

// The value a thumb drag carries: the slider whose thumb started it. As a
// view it draws nothing, so nothing follows the pointer.
struct ThumbDrag {
  static constexpr std::string_view type_name = "headless::components::slider::thumb_drag::ThumbDrag";

  zuda::entity::EntityId slider;

  zuda::element::Empty render(zuda::window::Window&, zuda::entity::Context<ThumbDrag>&) const { return {}; }
};

// The slider's thumb: a view of its own so that it redraws with the state.
class Thumb : public zuda::style::Styled<Thumb> {
 public:
  static constexpr std::string_view type_name = "headless::components::slider::thumb::Thumb";

  Thumb(zuda::entity::WeakEntity<Slider> slider, zuda::entity::EntityId slider_id, SharedSliderState state)
      : slider_(std::move(slider)), slider_id_(slider_id), state_(std::move(state)) {}

  // Its own refinement, merged last; it accumulates what the slider merges.
  zuda::style::StyleRefinement& style() { return style_; }

  // Placed `bar_length` along the track, 5 px outside it across, with a
  // -8 px margin on its leading side (the far end when inverted).
  zuda::components::Div render(zuda::window::Window& window, zuda::entity::Context<Thumb>& cx);

 private:
  zuda::style::StyleRefinement style_;
  zuda::entity::WeakEntity<Slider> slider_;
  zuda::entity::EntityId slider_id_;
  SharedSliderState state_;
};

class Slider : public SliderLike<Slider> {
 public:
  static constexpr std::string_view type_name = "headless::components::slider::slider::slider::Slider";
  using Events = zuda::event::Emits<float>;

  // Made inside the creation of its entity, with a default state.
  explicit Slider(zuda::entity::Context<Slider>& cx);
  // The same over `state`: every slider built over one state shares its value.
  Slider(SharedSliderState state, zuda::entity::Context<Slider>& cx);

  SharedSliderState state() const { return state_; }
  const zuda::entity::Entity<Thumb>& thumb() const { return thumb_; }

  zuda::components::Div render(zuda::window::Window& window, zuda::entity::Context<Slider>& cx);

 private:
  SharedSliderState state_;
  zuda::entity::Entity<Thumb> thumb_;
};

// A new slider entity with a default state.
zuda::entity::Entity<Slider> slider_entity(zuda::app::App& app);

}  // namespace headless::slider
