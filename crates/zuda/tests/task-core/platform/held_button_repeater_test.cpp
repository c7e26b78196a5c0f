/*
 * Feeds mouse moves to a HeldButtonRepeater and checks which ones it delivers again as the virtual
 * clock advances. While a button is held, the last move is repeated after each 16ms of rest; a
 * newer move restarts that period, and a move without a button, stop() or the repeater's end
 * finishes it. The tests end by checking that no timer is left pending.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "zuda/platform/held_button_repeater.h"
#include "zuda/testing/test_dispatcher.h"

namespace zuda::platform {
namespace {

using namespace std::chrono_literals;
using mouse::MouseButton;
using mouse::MouseMoveEvent;
using testing::TestDispatcher;

// Holds the left button unless told otherwise; passing nullopt gives a move with no button down.
MouseMoveEvent held_at(float x, float y, std::optional<MouseButton> button = MouseButton::Left) {
  return {.position = {geometry::px(x), geometry::px(y)}, .pressed_button = button, .modifiers = {}};
}

// The repeater is declared last, so it is destroyed first, while the list and the dispatcher it
// uses still exist. Its callback captures this, so the fixture must stay where it was built.
struct RepeaterFixture {
  TestDispatcher dispatcher;
  std::vector<MouseMoveEvent> delivered;
  std::unique_ptr<HeldButtonRepeater> repeater = std::make_unique<HeldButtonRepeater>(
      dispatcher.foreground_executor(), [this](const MouseMoveEvent& move) { delivered.push_back(move); });
};

TEST(HeldButtonRepeater, RepeatsTheLastHeldMoveEveryPeriodUntilTheNextMoveOrTheRelease) {
  RepeaterFixture f;
  const MouseMoveEvent first = held_at(10, 20);
  const MouseMoveEvent second = held_at(30, 40, MouseButton::Right);
  f.repeater->moved(first);
  f.dispatcher.advance_clock(15ms);
  EXPECT_TRUE(f.delivered.empty()) << "nothing before a whole period of rest";
  f.dispatcher.advance_clock(1ms);
  EXPECT_THAT(f.delivered, ::testing::ElementsAre(first));
  f.dispatcher.advance_clock(16ms);
  EXPECT_THAT(f.delivered, ::testing::ElementsAre(first, first));

  // A newer move: its own full period of rest first, then it is the one repeated.
  f.dispatcher.advance_clock(8ms);
  // Arrives 8ms into a running period. The next delivery is due 16ms from here, not in the 8ms
  // that were left.
  f.repeater->moved(second);
  f.dispatcher.advance_clock(15ms);
  // Had the old period gone on, a third delivery would have come 8ms after the new move.
  EXPECT_EQ(f.delivered.size(), 2u);
  f.dispatcher.advance_clock(1ms);
  f.dispatcher.advance_clock(16ms);
  EXPECT_THAT(f.delivered, ::testing::ElementsAre(first, first, second, second));

  f.repeater->stop();
  // Long enough for any timer still armed at the stop to run out, so the pending count can be
  // expected to be zero.
  f.dispatcher.advance_clock(100ms);
  EXPECT_EQ(f.delivered.size(), 4u);
  EXPECT_FALSE(f.repeater->repeating());
  EXPECT_EQ(f.dispatcher.pending_timers(), 0u);
}

TEST(HeldButtonRepeater, AMoveWithoutAButtonStopsTheRepeatAndStartsNone) {
  RepeaterFixture f;
  f.repeater->moved(held_at(1, 1, std::nullopt));
  EXPECT_FALSE(f.repeater->repeating());
  f.repeater->moved(held_at(1, 1));
  f.dispatcher.advance_clock(5ms);
  // Comes 5ms into the wait, before the first repeat was due, so nothing may be delivered at all.
  f.repeater->moved(held_at(2, 2, std::nullopt));
  f.dispatcher.advance_clock(100ms);
  EXPECT_TRUE(f.delivered.empty());
  EXPECT_EQ(f.dispatcher.pending_timers(), 0u);
}

TEST(HeldButtonRepeater, ABurstOfMovesArmsOneTimerAndTheLastMoveIsRepeated) {
  RepeaterFixture f;
  // No job runs between these calls, so the burst must not leave a timer behind for each move.
  for (int i = 0; i < 10'000; ++i) f.repeater->moved(held_at(static_cast<float>(i), 0));
  f.dispatcher.run_until_parked();
  EXPECT_EQ(f.dispatcher.pending_timers(), 1u);
  f.dispatcher.advance_clock(16ms);
  // A single delivery, of the last move, with x at 9,999; the earlier ones were replaced.
  EXPECT_THAT(f.delivered, ::testing::ElementsAre(held_at(9'999, 0)));
}

TEST(HeldButtonRepeater, ItsEndStopsTheRepeatWithoutAnotherDelivery) {
  RepeaterFixture f;
  f.repeater->moved(held_at(5, 5));
  f.dispatcher.advance_clock(16ms);
  ASSERT_EQ(f.delivered.size(), 1u);
  // The dispatcher lives on, so a repeat that outlasted its repeater would show up in the next
  // step.
  f.repeater.reset();  // the window closed with the button still held
  f.dispatcher.advance_clock(200ms);
  EXPECT_EQ(f.delivered.size(), 1u);
  EXPECT_EQ(f.dispatcher.pending_timers(), 0u);
}

TEST(HeldButtonRepeater, AWindowClosedByTheRepeatedMoveEndsItsRepeater) {
  TestDispatcher dispatcher;
  int delivered = 0;
  std::unique_ptr<HeldButtonRepeater> repeater;
  // The callback refers to the variable and not to the object, so it can destroy its own repeater.
  // It touches nothing after the reset, and the repeater must not use its own state once this call
  // returns.
  repeater = std::make_unique<HeldButtonRepeater>(dispatcher.foreground_executor(), [&](const MouseMoveEvent&) {
    ++delivered;
    repeater.reset();  // the application closes the window while it handles the move
  });
  repeater->moved(held_at(5, 5));
  // Covers six periods, so a repeat that survived the reset would deliver more than once.
  dispatcher.advance_clock(100ms);
  EXPECT_EQ(delivered, 1);
  EXPECT_EQ(dispatcher.pending_timers(), 0u);
}

}  // namespace
}  // namespace zuda::platform
