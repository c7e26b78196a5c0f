#include "watchdog.h"

#include <cstdint>
#include <utility>

namespace zuda_secret::detail {

Watchdog::Watchdog(std::chrono::milliseconds reply, std::chrono::milliseconds prompt)
    : reply_(reply), prompt_(prompt) {}

// thread_, the last member, is stopped and joined first.
Watchdog::~Watchdog() = default;

Watchdog::Wait Watchdog::start(Kind kind) {
  // A thread that ended before this wait, joined once mutex_ is released.
  std::jthread ended_thread;
  GObjectPtr<GCancellable> cancellable(g_cancellable_new());
  {
    const std::scoped_lock lock(mutex_);
    current_ = cancellable.get();
    current_kind_ = kind;
    deadline_ = Clock::now() + (kind == Kind::Reply ? reply_ : prompt_);
    ended_ = false;
    ++started_;
    if (kind == Kind::Prompt && prompts_stopped_) end_current();
    if (!ended_ && !watching_) {
      ended_thread = std::move(thread_);
      thread_ = std::jthread([this](std::stop_token stop) { watch(std::move(stop)); });
      watching_ = true;
    }
  }
  changed_.notify_all();
  return Wait(*this, std::move(cancellable));
}

void Watchdog::stop_prompts() {
  const std::scoped_lock lock(mutex_);
  prompts_stopped_ = true;
  if (current_ && !ended_ && current_kind_ == Kind::Prompt) end_current();
}

bool Watchdog::prompts_stopped() const {
  const std::scoped_lock lock(mutex_);
  return prompts_stopped_;
}

void Watchdog::end_current() {
  g_cancellable_cancel(current_);
  ended_ = true;
}

Watchdog::Wait::~Wait() {
  {
    const std::scoped_lock lock(watchdog_.mutex_);
    if (watchdog_.current_ == cancellable_.get()) watchdog_.current_ = nullptr;
  }
  // The thread ends now rather than at this wait's bound.
  watchdog_.changed_.notify_all();
}

bool Watchdog::Wait::ended_by_watchdog() const {
  const std::scoped_lock lock(watchdog_.mutex_);
  return watchdog_.current_ == cancellable_.get() && watchdog_.ended_;
}

void Watchdog::watch(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested() && current_ && !ended_) {
    if (Clock::now() >= deadline_) {
      end_current();
      break;
    }
    const std::uint64_t watched = started_;
    // A copy: the wait reads its deadline with mutex_ released, while
    // start() may move deadline_ for the next wait.
    const Clock::time_point until = deadline_;
    changed_.wait_until(lock, stop, until, [&] { return started_ != watched || !current_; });
  }
  // Nothing left to watch; the next wait starts a thread again.
  watching_ = false;
}

}  // namespace zuda_secret::detail
