/*
 * Checks the arithmetic of idle limits on made-up instants, so nothing sleeps and no clock runs.
 * The first test leads a watch through timed steps and then reads its deadline. The second covers
 * the free functions that choose when a timer fires and tell whether a deadline has passed.
 */
#include <gtest/gtest.h>

#include "idle_watch.h"

namespace stream_http_client {
namespace {

using namespace std::chrono_literals;

TEST(IdleWatch, TheSilenceRunsFromTheLastBytesAndNotWhilePaused) {
  const IdleWatch::Instant start{};
  struct Step {
    std::chrono::milliseconds at;
    enum { Bytes, Pause, Resume } what;
  };
  struct Case {
    std::string_view label;
    std::vector<Step> steps;
    std::optional<std::chrono::milliseconds> deadline;  // after the steps, from the start
  };
  // The limit is 100ms throughout. Resuming starts the silence afresh: paused at 90ms and resumed
  // at 95ms gives 195ms, with the earlier 90ms forgotten. A resume without a pause must not count
  // as activity, so bytes at 30ms still give 130ms, not 160ms.
  const Case cases[] = {
      {"silent from the start", {}, 100ms},
      {"bytes move the deadline", {{40ms, Step::Bytes}, {90ms, Step::Bytes}}, 190ms},
      {"no deadline while paused", {{40ms, Step::Bytes}, {50ms, Step::Pause}}, std::nullopt},
      {"a long pause does not count", {{40ms, Step::Pause}, {5000ms, Step::Resume}}, 5100ms},
      {"a pause keeps no earlier silence", {{90ms, Step::Pause}, {95ms, Step::Resume}}, 195ms},
      {"resuming an unpaused watch changes nothing", {{30ms, Step::Bytes}, {60ms, Step::Resume}}, 130ms},
  };
  for (const auto& c : cases) {
    IdleWatch watch(100ms, start);
    for (const auto& step : c.steps) {
      const auto now = start + step.at;
      if (step.what == Step::Bytes) watch.on_activity(now);
      if (step.what == Step::Pause) watch.set_paused(true, now);
      if (step.what == Step::Resume) watch.set_paused(false, now);
    }
    const auto expected = c.deadline ? std::optional(start + *c.deadline) : std::nullopt;
    EXPECT_EQ(watch.deadline(), expected) << c.label;
  }
}

TEST(IdleTimer, FiresForTheEarliestDeadlineAndIsNeverMovedLater) {
  const IdleWatch::Instant start{};
  using Moment = std::optional<std::chrono::milliseconds>;  // from the start
  const auto at = [&](Moment moment) { return moment ? std::optional(start + *moment) : std::nullopt; };
  struct Case {
    std::string_view label;
    Moment set;
    Moment earliest;
    Moment fires;
  };
  // The timer only ever moves earlier. Set for 300ms with the earliest deadline now 500ms, it
  // stays at 300ms, so arriving bytes need not reset it.
  const Case cases[] = {
      {"no transfer with a deadline, no timer", std::nullopt, std::nullopt, std::nullopt},
      {"a timer no transfer needs goes", 100ms, std::nullopt, std::nullopt},
      {"the first deadline sets it", std::nullopt, 300ms, 300ms},
      {"bytes moved the deadline later: it stays, to fire and be set again", 300ms, 500ms, 300ms},
      {"an earlier deadline moves it earlier", 300ms, 200ms, 200ms},
      {"the same deadline keeps it", 300ms, 300ms, 300ms},
  };
  for (const auto& c : cases) EXPECT_EQ(idle_timer_moment(at(c.set), at(c.earliest)), at(c.fires)) << c.label;

  struct Expiry {
    std::string_view label;
    Moment deadline;
    std::chrono::milliseconds now;
    bool ran_out;
  };
  // The deadline itself counts as run out: 299ms is in time for 300ms, 300ms is not.
  const Expiry expiries[] = {
      {"before its deadline", 300ms, 299ms, false},
      {"at its deadline", 300ms, 300ms, true},
      {"past it", 300ms, 5000ms, true},
      {"no deadline never runs out", std::nullopt, 5000ms, false},
  };
  for (const auto& e : expiries) EXPECT_EQ(ran_out(at(e.deadline), start + e.now), e.ran_out) << e.label;
}

}  // namespace
}  // namespace stream_http_client
