/*
 * Checks the slider at three levels: the arithmetic that turns a pointer position into a value,
 * the functions that compute the geometry of its parts, and whole sliders driven by simulated
 * pointer input. The arithmetic tests fill a SliderState by hand, track bounds included, whereas
 * the sliders in a window have theirs measured when a frame is laid out. SliderScene carries that
 * last group: it creates the slider entities while building a frame, styles them with the geometry
 * functions and records the values they emit. Its tests make a gesture, then compare a copied
 * state and the recorded events.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "headless/slider/slider.h"
#include "headless/slider/slider_state.h"
#include "headless/slider/slider_style.h"
#include "headless/tooltip/tooltip.h"
#include "xlog/testing/log_capture.h"
#include "xsystem/xtheme/design_scales.h"
#include "zuda/app/app_templates.h"
#include "zuda/element/any_view.h"
#include "zuda/element/text.h"
#include "zuda/subscription/subscription.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/window/window.h"

namespace headless::slider {
namespace {

using geometry::Axis;
using geometry::Bounds;
using geometry::Length;
using geometry::Pixels;
using geometry::px;
using zuda::app::App;
using zuda::entity::Context;
using zuda::entity::Entity;
using zuda::window::Window;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

//-----------------------------------------------------------------------------
// Pointer arithmetic, on a state
//-----------------------------------------------------------------------------

struct SliderSetup {
  // The defaults describe a plain slider from 0 to 100 in steps of 1, so a case names only the
  // fields in which it differs. Designated initialisers must keep the order of declaration.
  float min = 0;
  float max = 100;
  float step = 1;
  Axis axis = Axis::Horizontal;
  bool inverted = false;
  // Square, so the length is 200 px along either axis and one pixel is worth 0.5 on the default
  // range.
  Bounds<Pixels> track{{px(0), px(0)}, {px(200), px(200)}};
};

SliderState state_of(const SliderSetup& setup) {
  SliderState state;
  state.min = setup.min;
  state.max = setup.max;
  state.step = setup.step;
  state.axis = setup.axis;
  state.inverted = setup.inverted;
  state.track_bounds = setup.track;
  return state;
}

// The raw value is min + fraction * (max - min), rounded to a multiple of step and only then
// clamped. With min -10 and max 10, 125 px is 0.625 of the track, raw 2.5, which becomes 3. With
// 0.5 to 2.5, the far end rounds to 3 and is clamped to 2.5, a value off the grid. With step 3 on
// 0 to 10, 10 / 3 rounds to 3 steps, giving 9.
TEST(SliderPointerValue, SnapsFromZeroThenClampsAtEitherAxisAndDirection) {
  const SliderSetup vertical{.axis = Axis::Vertical};
  // Vertical sliders count from the bottom, so y = 0 gives max unless inverted. A step that is
  // zero, negative or NaN defines no grid, and the raw 37.4 comes back as it is.
  const struct {
    const char* name;
    SliderSetup setup;
    float at;  // along the axis
    float value;
  } cases[] = {
      {"a default slider", {}, 74.8f, 37},
      {"raw 2.5 rounds away from zero", {.min = -10, .max = 10}, 125, 3},
      {"raw -2.5 rounds away from zero", {.min = -10, .max = 10}, 75, -3},
      {"the grid starts at zero, not at min", {.min = 0.5f, .max = 2.5f}, 0, 1},
      {"the middle of that slider", {.min = 0.5f, .max = 2.5f}, 100, 2},
      {"raw 2.5 rounds to 3 and clamps to max", {.min = 0.5f, .max = 2.5f}, 200, 2.5f},
      {"a step that does not divide the range", {.min = 0, .max = 10, .step = 3}, 200, 9},
      {"left of the track", {}, -50, 0},
      {"right of the track", {}, 300, 100},
      {"inverted, max is on the left", {.inverted = true}, 0, 100},
      {"vertical, max is on top", vertical, 0, 100},
      {"vertical, min at the bottom", vertical, 200, 0},
      {"vertical inverted, min on top", {.axis = Axis::Vertical, .inverted = true}, 0, 0},
      {"a zero step leaves the value unsnapped", {.step = 0}, 74.8f, 37.4f},
      {"a negative step leaves it unsnapped", {.step = -1}, 74.8f, 37.4f},
      {"a step that is not a number leaves it unsnapped", {.step = kNaN}, 74.8f, 37.4f},
      {"min equal to max", {.min = 5, .max = 5}, 120, 5},
  };
  for (const auto& c : cases) {
    const SliderState state = state_of(c.setup);
    const bool horizontal = geometry::is_horizontal(c.setup.axis);
    // The coordinate across the axis is a fixed 7 and must not matter; if x and y were mixed up,
    // the default slider would read 3.5 and snap to 4.
    const geometry::Point<Pixels> position{px(horizontal ? c.at : 7), px(horizontal ? 7 : c.at)};
    const std::optional<SliderPointerValue> result = slider_pointer_value(state, position);
    ASSERT_TRUE(result.has_value()) << c.name;
    EXPECT_FLOAT_EQ(result->value, c.value) << c.name;
  }
}

TEST(SliderPointerValue, ReportsTheFractionAndStoresNoNegativeZero) {
  // The fraction is the pointer's own position, 74.8 / 200 = 0.374, taken before snapping, so it
  // differs from the 0.37 that the snapped value 37 stands for.
  const std::optional<SliderPointerValue> press = slider_pointer_value(state_of({}), {px(74.8f), px(3)});
  ASSERT_TRUE(press);
  EXPECT_FLOAT_EQ(press->fraction, 0.374f);

  // 96 / 200 of a range of 20 is 9.6, and from -10 that is -0.4, which rounds to negative zero
  // unless the sign is removed.
  const std::optional<SliderPointerValue> near_zero =
      slider_pointer_value(state_of({.min = -10, .max = 10}), {px(96), px(3)});  // raw -0.4
  ASSERT_TRUE(near_zero);
  EXPECT_EQ(near_zero->value, 0.0f);
  // -0.0f equals 0.0f, so the comparison above cannot tell them apart; only the sign bit can.
  EXPECT_FALSE(std::signbit(near_zero->value));
}

TEST(SliderPointerValue, APositionOnNoUsableTrackGivesNothing) {
  // Each row spoils one input. These have to be caught before the division by the track's length:
  // zero would divide by zero, and a NaN length would slip past a plain `<= 0` test because that
  // comparison is false for NaN.
  const struct {
    const char* name;
    Bounds<Pixels> track;
    float x;
  } cases[] = {
      {"a track not measured yet", {}, 10},
      {"a track of no width", {{px(0), px(0)}, {px(0), px(8)}}, 10},
      {"a track of negative width", {{px(0), px(0)}, {px(-20), px(8)}}, 10},
      {"a track whose width is not a number", {{px(0), px(0)}, {px(kNaN), px(8)}}, 10},
      {"a position that is not a number", {{px(0), px(0)}, {px(200), px(8)}}, kNaN},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(slider_pointer_value(state_of({.track = c.track}), {px(c.x), px(3)}), std::nullopt) << c.name;
  }
}

TEST(SliderPercentage, IsZeroWhenMinEqualsMax) {
  // With min equal to max the formula would be 0 / 0, so the result is defined as 0. Once max is
  // 10, a value of 6 gives (6 - 5) / (10 - 5) = 0.2, and 60 is first cut to 10.
  SliderState state = state_of({.min = 5, .max = 5});
  EXPECT_EQ(slider_percentage(state, 5), 0.0f);
  state.max = 10;
  EXPECT_FLOAT_EQ(slider_percentage(state, 6), 0.2f);
  EXPECT_FLOAT_EQ(slider_percentage(state, 60), 1.0f);  // clamped first
}

// A reversed range ends the process instead of giving a number. The suite name ends in DeathTest
// so that googletest runs it ahead of the other suites, and the expected text is a regular
// expression in which each dot matches any character.
TEST(SliderPercentageDeathTest, MinAboveMaxStops) {
  SliderState state;
  state.min = 10;
  state.max = 0;
  EXPECT_DEATH(slider_percentage(state, 5), "min > max, or either was NaN. min = 10.0, max = 0.0");
}

//-----------------------------------------------------------------------------
// Geometry
//-----------------------------------------------------------------------------

TEST(SliderGeometry, TheSpaceScaleGivesATwelvePixelBodyAnEightPixelTrackAndAnEighteenPixelThumb) {
  // The thickness across the axis is a fixed number of pixels and the length along it is relative,
  // so turning the slider vertical swaps which of width and height is fixed.
  const SliderSpaceScale space = xsystem::xtheme::space_scale(1.0f);
  const zuda::style::StyleRefinement body = refine_slider_geometry({}, Axis::Horizontal, space);
  EXPECT_EQ(body.size.height, Length(px(12)));
  EXPECT_EQ(body.size.width, Length(geometry::relative(1.0f)));
  // Without this a crowded flex parent could squeeze the body below its 12 px.
  EXPECT_EQ(body.flex_shrink, 0.0f);
  const zuda::style::StyleRefinement vertical_body = refine_slider_geometry({}, Axis::Vertical, space);
  EXPECT_EQ(vertical_body.size.width, Length(px(12)));
  EXPECT_EQ(vertical_body.size.height, Length(geometry::relative(1.0f)));

  const zuda::style::StyleRefinement track = refine_slider_track_geometry({}, Axis::Horizontal, space);
  EXPECT_EQ(track.size.height, Length(px(8)));
  EXPECT_EQ(track.position, xlayout::Position::Relative);
  EXPECT_EQ(refine_slider_track_geometry({}, Axis::Vertical, space).size.width, Length(px(8)));

  const zuda::style::StyleRefinement thumb = refine_slider_thumb_geometry({}, space);
  EXPECT_EQ(thumb.size.width, Length(px(18)));
  EXPECT_EQ(thumb.size.height, Length(px(18)));
}

// Only the side the range is anchored to gets an inset of 0. The opposite inset stays unset, which
// leaves the length to the size alone: left plus a width of 74 px, or, for the inverted vertical
// one, bottom plus a height of 30 px.
TEST(SliderGeometry, TheRangeRunsFromTheStartOrTheFarEnd) {
  const zuda::style::StyleRefinement range = refine_slider_range_geometry({}, false, Axis::Horizontal, px(74));
  EXPECT_EQ(range.inset.left, Length(px(0)));
  EXPECT_EQ(range.inset.right, std::nullopt);
  EXPECT_EQ(range.size.width, Length(px(74)));
  const zuda::style::StyleRefinement inverted = refine_slider_range_geometry({}, true, Axis::Vertical, px(30));
  EXPECT_EQ(inverted.inset.bottom, Length(px(0)));
  EXPECT_EQ(inverted.inset.top, std::nullopt);
  EXPECT_EQ(inverted.size.height, Length(px(30)));
  EXPECT_EQ(inverted.size.width, Length(geometry::relative(1.0f)));
}

//-----------------------------------------------------------------------------
// Sliders in a window
//-----------------------------------------------------------------------------

// Sliders 200 px wide, one per 20 px row from the window's origin, styled
// with the geometry functions: the body 12 px high, the track 8 px, the
// thumb 18 px square. Created with the first frame; each one's events are
// recorded.
class SliderScene {
 public:
  // Passing false for shown makes the first frame build an empty root, so a test can look at the
  // app before any slider exists; show() then creates them.
  explicit SliderScene(std::size_t count = 1, bool shown = true) : count_(count), shown_(shown) {}

  // Creates the sliders with the next frame.
  void show() {
    shown_ = true;
    scenario.redraw();
  }

  // at() throws when the slider has not been created yet, as in a scene that is not shown.
  Entity<Slider>& slider(std::size_t ix = 0) { return sliders_.at(ix); }
  std::vector<float>& events(std::size_t ix = 0) { return events_.at(ix); }

  // Copies out value, percentage and track_bounds only. The other fields of the result hold their
  // defaults, not the slider's settings, so a test that needs one has to add it here.
  SliderState state(std::size_t ix = 0) {
    return scenario.update([&](Window&, App& app) {
      const SliderState& state = *slider(ix).read(app).state_ref();
      SliderState copy;
      copy.value = state.value;
      copy.percentage = state.percentage;
      copy.track_bounds = state.track_bounds;
      return copy;
    });
  }

  // Runs f on one slider and then a frame, so that later reads and gestures meet a slider laid out
  // with the change.
  template <typename F>
  void update(std::size_t ix, F&& f) {
    scenario.update([&](Window&, App& app) { slider(ix).update(app, std::forward<F>(f)); });
    scenario.frame();
  }

  std::size_t stored_entities() {
    return scenario.update([](Window&, App& app) { return app.entity_manager().stored_count(); });
  }
  // Gives up the scene's handles. shown_ must become false as well, because build() makes new
  // sliders whenever the list is empty. The tree built last was given the sliders as children, so
  // a redraw has to follow before they can be gone. The recorded events are kept.
  void drop_sliders() {
    subscriptions_.clear();
    sliders_.clear();
    shown_ = false;
  }

 private:
  // Runs again on each redraw: the entities are made once, but the root and the styles are rebuilt
  // every time.
  zuda::components::Div build(App& app) {
    zuda::components::Div root = zuda::testing::box_at(0, 0, 200, 20 * static_cast<float>(count_));
    root.style().flex_direction = xlayout::FlexDirection::Column;
    root.style().display = xlayout::Display::Flex;
    if (!shown_) return root;
    // Creating sliders only while there are none lets their values survive from one frame to the
    // next.
    if (sliders_.empty()) {
      for (std::size_t ix = 0; ix < count_; ++ix) {
        sliders_.push_back(slider_entity(app));
        events_.emplace_back();
        // The callback looks up events_[ix] on each call because a reference to the inner vector
        // would dangle when events_ grows for the next slider. It also captures this, so the scene
        // must stay at one address.
        subscriptions_.push_back(app.subscribe<float>(
            sliders_.back(), [this, ix](const Entity<Slider>&, float value, App&) { events_[ix].push_back(value); }));
      }
    }
    const SliderSpaceScale space = xsystem::xtheme::space_scale(1.0f);
    for (Entity<Slider>& slider : sliders_) {
      // Inside the lambda, slider is the Slider itself and hides the loop's entity of the same
      // name.
      slider.update(app, [&](Slider& slider, Context<Slider>&) {
        slider.set_style_(refine_slider_geometry({}, Axis::Horizontal, space))
            .set_style_track_(refine_slider_track_geometry({}, Axis::Horizontal, space))
            .set_style_thumb_(refine_slider_thumb_geometry({}, space));
      });
      // Each row is 20 px high with the 12 px body at its top, so y = 6 is the middle of the first
      // slider and y = 26 that of the second.
      root.child_(zuda::testing::sized_box(200, 20).child(slider));
    }
    return root;
  }

  std::size_t count_;
  bool shown_;
  std::vector<Entity<Slider>> sliders_;
  // Entry ix holds what sliders_[ix] emitted, oldest first.
  std::vector<std::vector<float>> events_;
  std::vector<zuda::subscription::Subscription> subscriptions_;

 public:
  // Last: its first frame builds from the members above.
  zuda::testing::PointerScenario scenario{[this](Window&, App& app) { return build(app); }};
};

// 74.8 px is 0.374 of the track, so the raw value 37.4 snaps to 37. The stored percentage follows
// the snapped value, 0.37, while the log line shows the pointer's 0.374.
TEST(Slider, APressOnTheTrackSetsSnapsEmitsAndLogsTheValue) {
  SliderScene scene;
  // The press can only be converted once a frame has measured the track, so that is checked first.
  EXPECT_EQ(scene.state().track_bounds.size.width, px(200));
  // Starts after the scene exists, so records from building it are left out.
  xlog::testing::LogCapture capture;
  scene.scenario.press(74.8f, 6);

  const SliderState state = scene.state();
  EXPECT_EQ(state.value, 37.0f);
  EXPECT_FLOAT_EQ(state.percentage, 0.37f);
  EXPECT_EQ(scene.events(), std::vector<float>{37.0f});
  std::vector<std::string> lines;
  for (const xlog::testing::CapturedRecord& record : capture.records()) {
    // Keeps only the slider's own records, since other parts may log during the press. The list is
    // compared whole, so one more message under this prefix fails the test.
    if (record.target.starts_with("headless::components::slider")) lines.push_back(record.message);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"on mouse down", "percentage=0.374, value=37"}));
}

// Setting a value from code differs from a press: 150 is cut to 100, but 33.3 stays although a
// press would snap to whole numbers, and subscribers hear nothing.
TEST(Slider, SetValueClampsWithoutSnappingOrEmitting) {
  SliderScene scene;
  scene.update(0, [](Slider& slider, Context<Slider>& cx) { slider.set_value_(150, cx); });
  EXPECT_EQ(scene.state().value, 100.0f);
  EXPECT_EQ(scene.state().percentage, 1.0f);
  scene.update(0, [](Slider& slider, Context<Slider>& cx) { slider.set_value_(33.3f, cx); });
  EXPECT_EQ(scene.state().value, 33.3f);
  EXPECT_TRUE(scene.events().empty());
}

TEST(Slider, AThumbDragPastEitherEndGivesMinAndMax) {
  SliderScene scene;
  // The thumb is 18 px square around the start of the track, 8 px to its left.
  scene.scenario.drag({px(1), px(6)}, {px(-50), px(6)});
  EXPECT_EQ(scene.state().value, 0.0f);
  // The first drag left the value at 0, so the thumb is still at the start and can be grabbed at
  // the same point.
  scene.scenario.drag({px(1), px(6)}, {px(300), px(6)});
  EXPECT_EQ(scene.state().value, 100.0f);
  // Looks at the last event alone, so the test does not depend on how many values a drag emits on
  // its way.
  EXPECT_EQ(scene.events().back(), 100.0f);
}

// The drag starts on the first slider's thumb and ends over the second slider's row. The value
// must go to the slider where it began: 150 / 200 gives 75.
TEST(Slider, AnotherSlidersThumbDragMovesOnlyThatSlider) {
  SliderScene scene(2);
  scene.scenario.drag({px(1), px(6)}, {px(150), px(26)});
  EXPECT_EQ(scene.state(0).value, 75.0f);
  EXPECT_EQ(scene.state(1).value, 0.0f);
  EXPECT_TRUE(scene.events(1).empty());
}

TEST(Slider, ADisabledSliderIgnoresPressesAndThumbDrags) {
  SliderScene scene;
  scene.update(0, [](Slider& slider, Context<Slider>&) { slider.state_ref_mut()->disabled = true; });
  // The press is released before the drag so that the drag starts with the button up. If they were
  // handled, the press at 120 would give 60 and the drag to 150 would give 75.
  scene.scenario.press(120, 6);
  scene.scenario.release(120, 6);
  scene.scenario.drag({px(1), px(6)}, {px(150), px(6)});
  EXPECT_EQ(scene.state().value, 0.0f);
  EXPECT_TRUE(scene.events().empty());
}

TEST(Slider, APressBeforeTheTrackWasMeasuredChangesNothing) {
  SliderScene scene;
  scene.update(0, [](Slider& slider, Context<Slider>& cx) {
    // Clearing the bounds and converting the position happen in one update, because the next frame
    // would measure the track again.
    slider.state_ref_mut()->track_bounds = {};
    slider.compute_value_from_position({px(74.8f), px(6)}, cx);
  });
  EXPECT_EQ(scene.state().value, 0.0f);
  EXPECT_TRUE(scene.events().empty());
}

// The text of the thumb's tooltip at `value`.
std::string thumb_tooltip_text(SliderScene& scene, float value) {
  // set_value_ does not snap, so a value such as 0.1 reaches the tooltip unchanged.
  scene.update(0, [value](Slider& slider, Context<Slider>& cx) { slider.set_value_(value, cx); });
  return scene.scenario.update([&](Window& window, App& app) {
    // Renders the thumb and calls its tooltip builder directly, which avoids having to simulate a
    // hover. The view that comes back is a Tooltip, whose first child holds the text.
    zuda::components::Div thumb = scene.slider().read(app).thumb().update(
        app, [&](Thumb& thumb, Context<Thumb>& cx) { return thumb.render(window, cx); });
    const zuda::element::AnyView view = (*thumb.interactivity().tooltip_builder->build)(window, app);
    const std::optional<Entity<tooltip::Tooltip>> tip = view.entity().downcast<tooltip::Tooltip>();
    std::vector<zuda::element::AnyElement> children = (*tip->read(app).children)(window, app);
    // Copied into a string because the children that own the text end with this lambda.
    return std::string(children.at(0).downcast<zuda::element::Text>()->text().view());
  });
}

// 0.1f is really about 0.10000000149. The text must be the shortest decimal that identifies the
// float, so neither those digits nor a trailing ".0" on 37 may appear.
TEST(Slider, TheThumbsTooltipShowsTheShortestDecimal) {
  SliderScene scene;
  EXPECT_EQ(thumb_tooltip_text(scene, 37.0f), "37");
  EXPECT_EQ(thumb_tooltip_text(scene, 0.1f), "0.1");
}

TEST(Slider, DroppingTheSliderReleasesItAndItsThumb) {
  // Starts without sliders so that the count taken next covers only what the app stores by itself.
  SliderScene scene(1, /*shown=*/false);
  const std::size_t before = scene.stored_entities();
  scene.show();
  // Dragging to the middle, 100 of 200 px, proves the slider is live and also runs its drag
  // handling, which must not keep the slider or thumb stored afterwards.
  scene.scenario.drag({px(1), px(6)}, {px(100), px(6)});
  ASSERT_EQ(scene.state().value, 50.0f);
  scene.drop_sliders();
  // Replaces the tree that still has the slider as a child; the count is compared only after that.
  scene.scenario.redraw();
  EXPECT_EQ(scene.stored_entities(), before);
}

}  // namespace
}  // namespace headless::slider
