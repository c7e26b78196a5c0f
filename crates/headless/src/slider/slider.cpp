/*
 * Renders a slider as a track with a range and a draggable thumb, and turns presses and drags into
 * values. Slider and thumb are separate entities that share one state; the thumb reaches its
 * slider only through a weak handle. Each prepaint stores the track's bounds in that state, while
 * pointer positions from presses and drags go to compute_value_from_position. The thumb then reads
 * the state again to place itself and to write its tooltip.
 */
#include "headless/slider/slider.h"

#include <utility>

#include "headless/tooltip/tooltip.h"
#include "headless/util/handlers.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/canvas.h"
#include "zuda/element/any_view.h"
#include "zuda/element/element_id.h"
#include "zuda/mouse/drag_move_event.h"
#include "zuda/mouse/mouse_button.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/window/window.h"

namespace headless::slider {

namespace {

using geometry::Length;
using geometry::Pixels;
using zuda::components::Div;
using zuda::entity::Context;

constexpr std::string_view kSliderTarget = "headless::components::slider::slider::slider";

// The thumb sits this far outside the track across the axis, and its
// leading margin pulls it back along the axis.
constexpr Pixels kThumbAcross = geometry::px(-5.0f);
constexpr Pixels kThumbMargin = geometry::px(-8.0f);

// Absolute, `bar_length` along the axis from the slider's start (its far
// end when inverted), with the margin on that side.
void place_thumb(zuda::style::StyleRefinement& style, bool inverted, geometry::Axis axis, Pixels bar_length) {
  style.position = xlayout::Position::Absolute;
  auto& inset = style.inset;
  auto& margin = style.margin;
  const bool horizontal = geometry::is_horizontal(axis);
  // The sides the thumb is placed from: along the axis, then across it.
  auto& along = horizontal ? (inverted ? inset.right : inset.left) : (inverted ? inset.bottom : inset.top);
  // Inverting flips this side as well as the one along the axis, so an inverted horizontal thumb
  // is placed from the right and the bottom.
  auto& across = horizontal ? (inverted ? inset.bottom : inset.top) : (inverted ? inset.right : inset.left);
  auto& leading_margin = horizontal ? (inverted ? margin.right : margin.left) : (inverted ? margin.bottom : margin.top);
  // With a bar length of 120, a horizontal slider that is not inverted gets left 120px, top -5px
  // and a left margin of -8px, which puts the thumb's left edge at 112px.
  along = Length(bar_length);
  across = Length(kThumbAcross);
  leading_margin = Length(kThumbMargin);
}

// A leaf over the whole track that records the track's bounds at prepaint.
zuda::components::Canvas<bool> track_bounds_recorder(zuda::entity::WeakEntity<Slider> slider) {
  // The weak handle keeps the element from holding the slider alive, and the update's result is
  // dropped because a slider that is gone has no bounds to record. The paint callback draws
  // nothing.
  auto recorder = zuda::components::canvas<bool>(
      [slider = std::move(slider)](const geometry::Bounds<Pixels>& bounds, zuda::window::Window&,
                                   zuda::app::App& app) {
        (void)slider.update(app, [&](Slider& slider, Context<Slider>&) { slider.state_ref_mut()->track_bounds = bounds; });
        return true;
      },
      [](const geometry::Bounds<Pixels>&, bool, zuda::window::Window&, zuda::app::App&) {});
  // Absolute and full size, so it covers the track without taking room from the range or the
  // thumb.
  recorder.style().position = xlayout::Position::Absolute;
  recorder.size_full_();
  return recorder;
}

}  // namespace

Slider::Slider(Context<Slider>& cx) : Slider(new_slider_state(), cx) {}

// The thumb gets the same shared state, so state_ must be initialised before thumb_. It gets a
// weak handle to the slider because the slider owns the thumb, and a strong one would form a cycle
// that is never freed.
Slider::Slider(SharedSliderState state, Context<Slider>& cx)
    : state_(std::move(state)),
      thumb_(cx.app().new_entity<Thumb>([&](Context<Thumb>&) { return Thumb(cx.weak_entity(), cx.entity_id(), state_); })) {}

Div Slider::render(zuda::window::Window&, Context<Slider>& cx) {
  const zuda::style::StyleRefinement style_thumb = state_ref()->style_thumb;
  // The thumb renders as its own entity, so its style has to be handed over here, before the tree
  // below is built.
  thumb_.update(cx, [&](Thumb& thumb, Context<Thumb>&) { thumb.refine_style_(style_thumb); });

  // The style callback runs on the mutable state before the body, track and range are built, so
  // changes it makes to their styles, the axis or the disabled flag take effect in this same
  // render.
  auto state = state_ref_mut();
  // A copy, so that the callback may replace itself.
  if (const SliderStyleCallback on_style = state->on_style) (*on_style)(*state);

  Div outer = zuda::components::div();
  outer.interactivity().element_id = zuda::element::ElementId("Slider", cx.entity_id());
  zuda::style::StyleRefinement& outer_style = outer.style();
  outer_style.flex_grow = 1.0f;
  outer_style.flex_shrink = 1.0f;
  outer_style.flex_basis = Length(geometry::relative(0.0f));
  // A vertical slider centres its body in the space the outer div takes up; a horizontal one needs
  // no such layout.
  if (!geometry::is_horizontal(state->axis)) {
    outer_style.display = xlayout::Display::Flex;
    outer_style.align_items = zuda::style::AlignItems::Center;
    outer_style.justify_content = zuda::style::AlignContent::Center;
  }

  Div body = zuda::components::div().stack_v();
  if (!state->disabled) {
    // The handler is on the body, not the track, so a press beside a thin track but within the
    // body still sets the value.
    body.interactivity().on_mouse_down(
        zuda::mouse::MouseButton::Left,
        util::weak_handler(cx.weak_entity(), [](Slider& slider, const zuda::mouse::MouseDownEvent& event,
                                                zuda::window::Window&, Context<Slider>& cx) {
          XLOG_DEBUG_T(kSliderTarget, "on mouse down");
          slider.compute_value_from_position(event.position, cx);
        }));
  }
  body.refine_style_(state->style);

  Div track = zuda::components::div();
  track.interactivity().element_id = zuda::element::ElementId("SliderTrack");
  track.refine_style_(state->style_track);

  Div range = zuda::components::div();
  range.refine_style_(state->style_range);

  // The recorder has to be a child of the track, since the bounds it stores are its own and equal
  // the track's only there. The thumb's insets are likewise meant relative to the track.
  return std::move(outer).child(std::move(body).child(std::move(track)
                                                          .child(std::move(range))
                                                          .child(zuda::entity::Entity<Thumb>(thumb_))
                                                          .child(track_bounds_recorder(cx.weak_entity()))));
}

Div Thumb::render(zuda::window::Window&, Context<Thumb>&) {
  float value = 0.0f;
  bool inverted = false;
  bool disabled = false;
  geometry::Axis axis = geometry::Axis::Horizontal;
  Pixels bar_length{};
  {
    // The values are copied out in a block of their own, so the borrow ends before the element is
    // built.
    auto state = state_->borrow();
    value = state->value;
    inverted = state->inverted;
    disabled = state->disabled;
    axis = state->axis;
    bar_length = state->bar_length();
  }

  Div thumb = zuda::components::div();
  zuda::components::Interactivity& interactivity = thumb.interactivity();
  interactivity.element_id = zuda::element::ElementId("Thumb");
  if (!disabled) {
    // The drag carries the slider's id, which the move handler below compares with its own. A
    // disabled thumb starts no drag.
    interactivity.on_drag(ThumbDrag{slider_id_}, [](const ThumbDrag& drag, geometry::Point<Pixels>,
                                                    zuda::window::Window&, zuda::app::App& app) {
      return app.new_entity<ThumbDrag>([&](Context<ThumbDrag>&) { return drag; });
    });
  }
  interactivity.on_drag_move<ThumbDrag>(util::weak_handler(
      slider_, [slider_id = slider_id_](Slider& slider, const zuda::mouse::DragMoveEvent<ThumbDrag>& event,
                                        zuda::window::Window&, Context<Slider>& cx) {
        // Moves are delivered by payload type, and all sliders use ThumbDrag, so without this
        // check dragging one thumb would move the others too.
        if (event.dragged().slider != slider_id) return;  // another slider's thumb
        slider.compute_value_from_position(event.event.position, cx);
      }));
  place_thumb(thumb.style(), inverted, axis, bar_length);
  // Refined after the placement, so a style given for the thumb can override its position and
  // margins.
  thumb.refine_style_(style_);

  // The text is formatted at render time and captured by value, so the tooltip shows the value of
  // the last render.
  interactivity.tooltip([text = xstd::SharedString(xstd::format_float(value, xstd::FloatStyle::Display))](
                            zuda::window::Window&, zuda::app::App& app) {
    return zuda::element::AnyView(tooltip::text_tooltip_entity(text, app));
  });
  return thumb;
}

zuda::entity::Entity<Slider> slider_entity(zuda::app::App& app) {
  // Uses the constructor that makes its own state; to work with an existing shared state, a slider
  // has to be constructed with it instead.
  return app.new_entity<Slider>([](Context<Slider>& cx) { return Slider(cx); });
}

}  // namespace headless::slider
