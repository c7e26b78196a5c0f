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

}  // namespace
}  // namespace stream_http_client
