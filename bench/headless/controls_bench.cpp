/*
 * Times the headless controls through a simulated window: full redraws of a window crowded with
 * buttons and sliders, and a slider thumb dragged with a frame per move. Each benchmark gives its
 * scenario a builder that makes the element tree afresh, while the slider entities are created on
 * the first build and kept outside the builder, so their state carries over from frame to frame.
 * Both builders restyle their sliders on each build, so that cost is part of the measured time.
 */
#include <benchmark/benchmark.h>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "geometry/pixels.h"
#include "headless/button/button.h"
#include "headless/button/button_style.h"
#include "headless/slider/slider.h"
#include "headless/slider/slider_style.h"
#include "xsystem/xtheme/design_scales.h"
#include "zuda/app/app_templates.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/window/window.h"

namespace {

using geometry::px;
using headless::slider::Slider;
using zuda::app::App;
using zuda::entity::Context;
using zuda::entity::Entity;
using zuda::style::StyleRefinement;
using zuda::window::Window;

constexpr std::size_t kButtons = 200;
constexpr std::size_t kSliders = 50;
constexpr std::size_t kMoves = 1000;

const headless::slider::SliderSpaceScale kSpace = xsystem::xtheme::space_scale(1.0f);

// The skin's part of a slider's render: its four refinements.
void style_slider(Entity<Slider>& slider, App& app) {
  slider.update(app, [](Slider& slider, Context<Slider>&) {
    slider.set_style_(headless::slider::refine_slider_geometry({}, geometry::Axis::Horizontal, kSpace))
        .set_style_track_(headless::slider::refine_slider_track_geometry({}, geometry::Axis::Horizontal, kSpace))
        .set_style_thumb_(headless::slider::refine_slider_thumb_geometry({}, kSpace));
  });
}

headless::button::Button hover_button(std::size_t ix) {
  headless::button::ButtonState state;
  // The index sets the buttons' ids apart, as all of them share the name "button".
  state.interactivity.element_id = zuda::element::ElementId("button", ix);
  StyleRefinement hovered;
  hovered.opacity = 0.8f;
  StyleRefinement active;
  active.opacity = 0.6f;
  // Geometry is refined from a fresh ButtonState because `state` has already been moved from by
  // then.
  return headless::button::button_from_state(std::move(state))
      .set_style(headless::button::refine_button_geometry({}, kSpace, headless::button::ButtonState{}, px(6)))
      .set_hovered_style(std::move(hovered))
      .set_active_style(std::move(active))
      .child("Label");
}

// A full redraw of a window holding 200 buttons with hover and pressed
// styles and 50 sliders.
void BM_FrameOfButtonsAndSliders(benchmark::State& state) {
  // Declared before the scenario, whose builder holds it by reference, so it is destroyed after
  // it.
  std::vector<Entity<Slider>> sliders;
  zuda::testing::PointerScenario scenario([&](Window&, App& app) {
    // Only the first build finds the vector empty; creating entities on later ones would time
    // their construction too.
    if (sliders.empty()) {
      for (std::size_t ix = 0; ix < kSliders; ++ix) sliders.push_back(headless::slider::slider_entity(app));
    }
    zuda::components::Div root = zuda::testing::box_at(0, 0, 800, 600);
    root.style().display = xlayout::Display::Flex;
    root.style().flex_direction = xlayout::FlexDirection::Column;
    for (std::size_t ix = 0; ix < kButtons; ++ix) root.child_(hover_button(ix));
    for (Entity<Slider>& slider : sliders) {
      style_slider(slider, app);
      root.child_(zuda::testing::sized_box(200, 20).child(slider));
    }
    return root;
  });
  for (auto _ : state) scenario.redraw();
}
BENCHMARK(BM_FrameOfButtonsAndSliders)->Unit(benchmark::kMillisecond);

// A thumb dragged across a 200 px slider and back, 1,000 moves each way,
// each followed by its frame.
void BM_ThumbDragPerMove(benchmark::State& state) {
  std::optional<Entity<Slider>> slider;
  zuda::testing::PointerScenario scenario([&](Window&, App& app) {
    if (!slider) slider = headless::slider::slider_entity(app);
    style_slider(*slider, app);
    return zuda::testing::box_at(0, 0, 200, 20).child(zuda::testing::sized_box(200, 20).child(*slider));
  });
  // The thumb sits over the start of the track at rest, over its end at 100.
  bool rightwards = true;
  for (auto _ : state) {
    // Both ends stay 1 px inside the 200 px box. Each drag starts where the last one ended, so the
    // press lands on the thumb; 198 px over 1,000 moves averages about 0.2 px a move.
    const float from = rightwards ? 1 : 199;
    scenario.drag({px(from), px(6)}, {px(rightwards ? 199 : 1), px(6)}, kMoves);
    rightwards = !rightwards;
  }
  // One iteration is one crossing in a single direction, hence kMoves per iteration and not twice
  // that; kIsRate divides the total by the elapsed time.
  state.counters["moves_per_second"] = benchmark::Counter(static_cast<double>(state.iterations() * kMoves),
                                                          benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ThumbDragPerMove)->Unit(benchmark::kMillisecond);

}  // namespace
