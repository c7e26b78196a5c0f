#include "zuda/platform/held_button_repeater.h"

#include <utility>

#include "zuda/executor/background_executor.h"
#include "zuda/future/future.h"

namespace zuda::platform {

// What the repeating job shares with the repeater: the job holds it, so it
// outlives the repeater for as long as the cancelled job takes to go.
struct HeldButtonRepeater::State {
  Deliver deliver;
  mouse::MouseMoveEvent event;
  executor::Instant due;
  // The repeater is gone (perhaps from inside the callback).
  bool ended = false;
};

namespace {

future::Future<void> repeat(std::shared_ptr<HeldButtonRepeater::State> state,
                            executor::BackgroundExecutor timers) {
  const std::shared_ptr<executor::PlatformDispatcher>& clock = timers.dispatcher();
  for (;;) {
    const auto wait = state->due - clock->now();
    if (wait > std::chrono::nanoseconds::zero()) {
      co_await timers.timer(wait);
      continue;  // a move may have pushed the deadline on meanwhile
    }
    if (state->ended) co_return;
    state->due = executor::deadline_after(clock->now(), HeldButtonRepeater::kPeriod);
    // Out of the state while it runs: the window it reaches may close, and
    // the repeater with it.
    HeldButtonRepeater::Deliver running = std::exchange(state->deliver, nullptr);
    running(state->event);
    if (state->ended) co_return;
    state->deliver = std::move(running);
  }
}

}  // namespace

HeldButtonRepeater::HeldButtonRepeater(executor::ForegroundExecutor foreground, Deliver deliver)
    : foreground_(std::move(foreground)), state_(std::make_shared<State>(State{std::move(deliver), {}, {}, false})) {}

HeldButtonRepeater::~HeldButtonRepeater() {
  stop();
  // The callback captured the window; a job still winding down must not reach it.
  state_->ended = true;
  Deliver released = std::exchange(state_->deliver, nullptr);
}

void HeldButtonRepeater::moved(const mouse::MouseMoveEvent& event) {
  if (!event.pressed_button) {
    stop();
    return;
  }
  state_->event = event;
  state_->due = executor::deadline_after(foreground_.dispatcher()->now(), kPeriod);
  if (!repeat_) repeat_.emplace(foreground_.spawn(repeat(state_, executor::BackgroundExecutor(foreground_.dispatcher()))));
}

void HeldButtonRepeater::stop() { repeat_.reset(); }

}  // namespace zuda::platform
