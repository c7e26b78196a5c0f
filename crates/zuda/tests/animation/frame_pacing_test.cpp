/*
 * Checks when animated views are drawn, and the ticker that sets the pace. The first group opens
 * windows on the test platform, moves the clock and looks at what small views recorded as they
 * were drawn: a smooth animation, a stepped one, and one whose animated element goes away. The
 * second group drives a FrameTicker directly on a test dispatcher and compares the times and order
 * of its ticks. Time is the dispatcher's, so the waits are simulated and the expected tick times
 * can be exact to the nanosecond.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../app/app_fixture.h"
#include "zuda/animation/animable_element.h"
#include "zuda/platform/frame_ticker.h"

namespace zuda::tests {
namespace {

using namespace std::chrono_literals;
using animation::AnimableElement;
using animation::Animation;
using geometry::px;
using platform::FrameTicker;
using windowing::AnyWindowHandle;
using window::Window;
using zuda::testing::StyledTestElement;

// A box widening from 0 to 100 px over a second; it records each width drawn.
struct WideningBox {
  static constexpr std::string_view type_name = "zuda::tests::WideningBox";
  // Shared with the fixture, as the view lives inside the window and the test reads the widths
  // from outside.
  std::shared_ptr<std::vector<float>> widths;

  AnimableElement<StyledTestElement> render(Window&, Context<WideningBox>&) {
    style::Style box;
    box.size.height = px(10);
    style::StyleRefinement from;
    style::StyleRefinement to;
    from.size.width = px(0);
    to.size.width = px(100);
    // Each render makes a new element under the same id "box", and the animation carries on across
    // them. The width is read from the bounds at prepaint, so the log holds the size after layout.
    return AnimableElement<StyledTestElement>(
               StyledTestElement(box).on_prepaint(
                   [widths = widths](const element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>& bounds,
                                     Window&, App&) { widths->push_back(bounds.size.width.value); }),
               element::ElementId("box"), Animation().set_duration_millis(1000))
        .styles(from, to);
  }
};

struct PacingFixture : AppFixture {
  std::shared_ptr<std::vector<float>> widths = std::make_shared<std::vector<float>>();

  AnyWindowHandle open() {
    return update([&](AppManager& manager) {
      return *manager.new_window(window::window_builder([widths = widths](Window&, App&) { return WideningBox{widths}; }));
    });
  }
  bool dirty(AnyWindowHandle handle) {
    return *update_window(handle, [](Window& window, App&) { return window.invalidator().is_dirty(); });
  }
};

TEST(FramePacing, AOneSecondAnimationDrawsAboutSixtyFramesThenStopsDrawing) {
  PacingFixture f;
  // Without this call the window gets no ticker, and moving the clock would draw nothing after the
  // opening draw.
  f.platform->run_frame_tickers();
  const AnyWindowHandle handle = f.open();
  ASSERT_EQ(f.widths->size(), 1u) << "the opening draw";

  f.platform->dispatcher().advance_clock(1s);
  // The opening draw is not a tick, so it is taken off. With a period of 16'666'667 ns the 60th
  // tick would fall at 1'000'000'020 ns, just past the second; the bounds leave room on both sides
  // of that.
  const std::size_t frames = f.widths->size() - 1;
  EXPECT_GE(frames, 58u);
  EXPECT_LE(frames, 61u);

  // Leaves time for a tick after the end of the animation, on which the final width is drawn.
  f.platform->dispatcher().advance_clock(100ms);
  EXPECT_FLOAT_EQ(f.widths->back(), 100.0f) << "the last frame shows the final style";
  EXPECT_TRUE(std::is_sorted(f.widths->begin(), f.widths->end()));

  const std::size_t drawn = f.widths->size();
  // The ticker runs on through this second, so an unchanged count means that a tick alone draws
  // nothing.
  f.platform->dispatcher().advance_clock(1s);
  EXPECT_EQ(f.widths->size(), drawn) << "complete: no more draws";
  EXPECT_FALSE(f.dirty(handle));
  EXPECT_TRUE(f.platform->window(handle)->frame_ticker_running()) << "the display keeps ticking";
}

TEST(FramePacing, AHiddenWindowsTickerAsksForNoFrame) {
  PacingFixture f;
  f.platform->run_frame_tickers();
  const AnyWindowHandle handle = f.open();
  zuda::testing::TestWindow& native = *f.platform->window(handle);
  f.platform->dispatcher().advance_clock(100ms);
  const std::size_t drawn = f.widths->size();
  ASSERT_GT(drawn, 1u);

  native.simulate_visibility(false);
  EXPECT_FALSE(native.frame_ticker_running());
  // Twice the length of the animation, so its end passes while the window is hidden.
  f.platform->dispatcher().advance_clock(2s);
  EXPECT_EQ(f.widths->size(), drawn) << "the animation still wants frames, but none was asked for";
  EXPECT_EQ(f.platform->dispatcher().pending_timers(), 0u) << "a stopped ticker arms no timer";

  native.simulate_visibility(true);
  f.platform->dispatcher().advance_clock(100ms);
  // Progress follows the clock and not the number of frames: more than two seconds after the start
  // it is 1, and the width goes straight to 100.
  EXPECT_FLOAT_EQ(f.widths->back(), 100.0f) << "shown again, it draws the end it missed";
}

TEST(FramePacing, WindowsOpenWithoutATickerUnlessTheTestAsks) {
  PacingFixture f;
  const AnyWindowHandle handle = f.open();
  f.platform->dispatcher().advance_clock(1s);
  EXPECT_EQ(f.widths->size(), 1u);
  EXPECT_FALSE(f.platform->window(handle)->frame_ticker_running());
}

// A box that shows one of ten steps of a repeating second, drawn again
// only when the next step is due; it records the step each render shows.
struct SteppingBox {
  static constexpr std::string_view type_name = "zuda::tests::SteppingBox";
  std::shared_ptr<std::vector<int>> steps;

  AnimableElement<StyledTestElement> render(Window&, Context<SteppingBox>&) {
    style::Style box;
    box.size.width = box.size.height = px(10);
    return AnimableElement<StyledTestElement>(StyledTestElement(box), element::ElementId("dots"),
                                              Animation().set_duration_millis(1000).repeat())
        .steps(10)
        .on_animate([steps = steps](StyledTestElement box, Window&, App&, float p) {
          // The floor picks the step: p = 0.35 gives 3. The remainder folds p = 1 back to step 0,
          // where 10 would be a step that does not exist.
          steps->push_back(static_cast<int>(std::floor(10.0f * p)) % 10);
          return box;
        });
  }
};

TEST(FramePacing, ASteppedAnimationDrawsItsViewOncePerStepAndStaysOnItsStepsWhenDrawnBetween) {
  AppFixture f;
  f.platform->run_frame_tickers();
  const auto steps = std::make_shared<std::vector<int>>();
  const AnyWindowHandle handle = f.update([&](AppManager& manager) {
    return *manager.new_window(window::window_builder([steps](Window&, App&) { return SteppingBox{steps}; }));
  });
  ASSERT_THAT(*steps, ::testing::ElementsAre(0)) << "the opening draw";

  // Sixty display frames a second, ten steps: each step drawn once, in turn.
  f.platform->dispatcher().advance_clock(1s + 5ms);
  // The steps change at 100 ms, 200 ms and so on, and the last 0 opens the second round at 1000
  // ms. The extra 5 ms leaves room for the display frame that draws it.
  EXPECT_THAT(*steps, ::testing::ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0));

  // Drawn again for another reason between steps: the same step shows, no
  // second request is made, and the next step still comes when due.
  steps->clear();
  f.platform->dispatcher().advance_clock(30ms);
  // The time is 1035 ms, and step 1 is due at 1100 ms. An equal count after the refresh shows that
  // the extra draw left no further timer behind.
  const std::size_t timers = f.platform->dispatcher().pending_timers();
  (void)f.update_window(handle, [](Window& window, App&) { window.refresh(); });
  f.platform->dispatcher().advance_clock(30ms);
  EXPECT_THAT(*steps, ::testing::ElementsAre(0));
  EXPECT_EQ(f.platform->dispatcher().pending_timers(), timers);
  // Goes from 1065 to 1165 ms, past the step at 1100 ms but short of the one at 1200 ms, so one
  // more entry is expected.
  f.platform->dispatcher().advance_clock(100ms);
  EXPECT_THAT(*steps, ::testing::ElementsAre(0, 1));
}

// A box that shows stepping dots while `dotted` holds and stops showing
// them when it does not; it counts its renders.
struct DotsUntilDone {
  static constexpr std::string_view type_name = "zuda::tests::DotsUntilDone";
  std::shared_ptr<bool> dotted;
  std::shared_ptr<int> renders;

  // The two branches build different element types, so both are wrapped in AnyElement to give one
  // return type.
  element::AnyElement render(Window&, Context<DotsUntilDone>&) {
    ++*renders;
    style::Style box;
    box.size.width = box.size.height = px(10);
    if (!*dotted) return element::into_any_element(StyledTestElement(box));
    return element::into_any_element(AnimableElement<StyledTestElement>(StyledTestElement(box), element::ElementId("dots"),
                                                                        Animation().set_duration_millis(1000).repeat())
                                         .steps(10)
                                         .on_animate([](StyledTestElement box, Window&, App&, float) { return box; }));
  }
};

// The step asked for before the dots went is not drawn: the view drew
// without them already, and nothing of it changes when that step is due.
TEST(FramePacing, ASteppedAnimationNoLongerDrawnAsksForNoFurtherDraw) {
  AppFixture f;
  f.platform->run_frame_tickers();
  const auto dotted = std::make_shared<bool>(true);
  const auto renders = std::make_shared<int>(0);
  const AnyWindowHandle handle = f.update([&](AppManager& manager) {
    return *manager.new_window(
        window::window_builder([dotted, renders](Window&, App&) { return DotsUntilDone{dotted, renders}; }));
  });
  f.platform->dispatcher().advance_clock(130ms);
  // The draw for the step at 100 ms also asked for the next step, at 200 ms. That request is still
  // open when the dots go.
  ASSERT_EQ(*renders, 2) << "the opening draw and the first step";

  f.platform->dispatcher().advance_clock(30ms);
  *dotted = false;
  (void)f.update_window(handle, [](Window& window, App& app) { app.notify_entity(window.root_view()->entity_id()); });
  // Setting the flag draws nothing by itself; the notification does. By 180 ms the view has been
  // drawn without dots, still ahead of the step at 200 ms.
  f.platform->dispatcher().advance_clock(20ms);
  ASSERT_EQ(*renders, 3) << "drawn without the dots";
  f.platform->dispatcher().advance_clock(1s);
  EXPECT_EQ(*renders, 3) << "the step due at 200 ms draws nothing";
}

// Far longer than the time limits used below, so block_with_timeout ends at its limit and not
// because the future is done.
future::Future<void> a_day(executor::BackgroundExecutor background) { co_await background.timer(24h); }

// Blocks the main thread for `busy` of the dispatcher's time.
future::Future<void> hold_main_loop(executor::BackgroundExecutor background, std::chrono::nanoseconds busy) {
  (void)background.block_with_timeout(busy, a_day(background));
  // With no co_await in the body, this statement is what makes the function a coroutine that can
  // be spawned.
  co_return;
}

TEST(FrameTicker, TicksAtTheRateLockedToTheStart) {
  zuda::testing::TestDispatcher dispatcher;
  std::vector<std::chrono::nanoseconds> ticks;
  // Taken before start() with no clock movement in between, so the recorded times are offsets from
  // the ticker's start.
  const executor::Instant start = dispatcher.now();
  FrameTicker ticker(dispatcher.dispatcher(), FrameTicker::period_for(120.0f),
                     [&] { ticks.push_back(dispatcher.now() - start); });
  ticker.start();
  dispatcher.advance_clock(30ms);
  // Whole multiples of 8'333'333 ns: the third is 24'999'999 ns, and the fourth, at 33'333'332 ns,
  // lies past the 30 ms.
  EXPECT_THAT(ticks, ::testing::ElementsAre(8'333'333ns, 16'666'666ns, 24'999'999ns));
}

TEST(FrameTicker, TicksThatComeWhileTheMainLoopIsBusyMergeIntoOne) {
  zuda::testing::TestDispatcher dispatcher;
  std::vector<std::chrono::nanoseconds> ticks;
  const executor::Instant start = dispatcher.now();
  FrameTicker ticker(dispatcher.dispatcher(), FrameTicker::period_for(std::nullopt),
                     [&] { ticks.push_back(dispatcher.now() - start); });
  ticker.start();
  // Six deadlines pass while the main loop is held.
  auto busy = dispatcher.foreground_executor().spawn(hold_main_loop(dispatcher.background_executor(), 105ms));
  dispatcher.run_until_parked();
  // The deadlines are multiples of 16'666'667 ns. The sixth is at 100'000'002 ns and the seventh
  // at 116'666'669 ns, so six fall within the 105 ms.
  ASSERT_THAT(ticks, ::testing::ElementsAre(105ms)) << "one merged tick, not six";

  dispatcher.advance_clock(15ms);
  // A period counted from the merged tick would end at 121'666'667 ns, after the clock stops at
  // 120 ms. The tick comes at seven periods from the start instead.
  EXPECT_THAT(ticks, ::testing::ElementsAre(105ms, 116'666'669ns)) << "the next deadline on the start's grid";
}

// Takes a raw pointer, so the log must outlive the task; the test declares the log first for that
// reason to hold.
future::Future<void> note_input(std::vector<std::string>* log) {
  log->push_back("input");
  co_return;
}

TEST(FrameTicker, ATickThatOverranItsPeriodLetsTheMainLoopTurnBeforeTheNext) {
  zuda::testing::TestDispatcher dispatcher;
  std::vector<std::string> log;
  std::optional<future::Task<void>> input;
  FrameTicker ticker(dispatcher.dispatcher(), FrameTicker::period_for(60.0f), [&] {
    log.push_back("tick");
    // The first tick leaves one entry and goes on; later ticks return here, so input is queued
    // once and one frame overruns.
    if (log.size() > 1) return;
    // Input is queued while the frame runs past the next two deadlines.
    input.emplace(dispatcher.foreground_executor().spawn(note_input(&log)));
    (void)dispatcher.background_executor().block_with_timeout(40ms, a_day(dispatcher.background_executor()));
  });
  ticker.start();
  // The first tick comes at 16'666'667 ns and blocks until 56'666'667 ns, past the deadlines at
  // 33'333'334 and 50'000'001 ns. Those two merge into one tick, which has to wait until the
  // queued input has run.
  dispatcher.advance_clock(20ms);
  dispatcher.run_until_parked();
  EXPECT_THAT(log, ::testing::ElementsAre("tick", "input", "tick"));
}

TEST(FrameTicker, PeriodsFollowTheRefreshRateWithSixtyHertzWhenUnknown) {
  // Rounded to the nearest nanosecond: a second divided by 60 is 16'666'666.67 ns and goes up,
  // divided by 120 it is 8'333'333.33 ns and goes down.
  EXPECT_EQ(FrameTicker::period_for(60.0f), 16'666'667ns);
  EXPECT_EQ(FrameTicker::period_for(120.0f), 8'333'333ns);
  // A missing, zero, negative or infinite rate gives no usable period, so all four fall back to 60
  // Hz.
  for (std::optional<float> unknown : {std::optional<float>(), std::optional<float>(0.0f),
                                       std::optional<float>(-5.0f), std::optional<float>(INFINITY)}) {
    EXPECT_EQ(FrameTicker::period_for(unknown), 16'666'667ns);
  }
}

TEST(FrameTicker, AStoppedTickerNeverCallsBackAndCanStartAgain) {
  zuda::testing::TestDispatcher dispatcher;
  int ticks = 0;
  FrameTicker ticker(dispatcher.dispatcher(), FrameTicker::period_for(60.0f), [&] {
    ++ticks;
    // Stopping from within the callback must also keep the next timer from being armed, which
    // pending_timers() checks below.
    if (ticks == 2) ticker.stop();  // from inside its own tick
  });
  ticker.start();
  dispatcher.advance_clock(1s);
  EXPECT_EQ(ticks, 2);
  EXPECT_FALSE(ticker.running());
  EXPECT_EQ(dispatcher.pending_timers(), 0u);

  // The next tick makes the count 3, so the callback does not stop the ticker again.
  ticker.start();
  dispatcher.advance_clock(20ms);
  EXPECT_EQ(ticks, 3);
}

}  // namespace
}  // namespace zuda::tests
