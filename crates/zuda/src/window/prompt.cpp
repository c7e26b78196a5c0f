/*
 * Carries the answer to a prompt from the code that shows it to a future that waits for it.
 * PendingPrompt::open makes one shared slot with an end for each side. Answering or closing
 * finishes the slot once and wakes the waiter. Destroying the PendingPrompt closes it, so the
 * future ends with an empty answer instead of waiting for ever.
 */
#include "zuda/window/prompt.h"

#include <mutex>

#include "zuda/future/waker.h"

namespace zuda::window {

namespace detail {

// The answer on its way: set once (or closed) by the PendingPrompt, taken by
// the awaiting future.
struct PromptSlot {
  std::mutex lock;
  std::optional<std::size_t> answer;  // guarded by lock
  bool done = false;                  // answered or closed; guarded by lock
  std::optional<future::Waker> waker;  // guarded by lock

  void finish(std::optional<std::size_t> value) {
    std::optional<future::Waker> to_wake;  // woken after the lock
    {
      std::lock_guard guard(lock);
      // The first result stands; later ones are dropped.
      if (done) return;
      done = true;
      answer = value;
      to_wake = std::exchange(waker, std::nullopt);
    }
    // The woken code may poll at once and take the lock, which would deadlock if it were still
    // held here.
    if (to_wake) to_wake->wake();
  }
};

}  // namespace detail

namespace {

class AnswerAwaiter final : public future::ParkingAwaiter {
 public:
  explicit AnswerAwaiter(std::shared_ptr<detail::PromptSlot> slot) : slot_(std::move(slot)) {}

  bool poll(const future::Waker& waker) override {
    std::optional<future::Waker> replaced;  // released after the lock
    std::lock_guard guard(slot_->lock);
    if (slot_->done) return true;
    // The check and the stored waker share one lock, so finish cannot fall between them and leave
    // the waiter asleep.
    replaced = future::keep_waker(slot_->waker, waker);
    return false;
  }
  std::optional<std::size_t> await_resume() {
    std::lock_guard guard(slot_->lock);
    return slot_->answer;
  }

 private:
  std::shared_ptr<detail::PromptSlot> slot_;
};

future::Future<std::optional<std::size_t>> receive_answer(std::shared_ptr<detail::PromptSlot> slot) {
  co_return co_await AnswerAwaiter(std::move(slot));
}

}  // namespace

std::pair<PendingPrompt, future::Future<std::optional<std::size_t>>> PendingPrompt::open(PromptRequest request) {
  auto slot = std::make_shared<detail::PromptSlot>();
  auto answer = receive_answer(slot);
  return {PendingPrompt(std::move(request), std::move(slot)), std::move(answer)};
}

PendingPrompt& PendingPrompt::operator=(PendingPrompt&& other) noexcept {
  if (this != &other) {
    // Without this the future of the overwritten prompt would never be woken.
    close();
    request_ = std::move(other.request_);
    slot_ = std::move(other.slot_);
  }
  return *this;
}

PendingPrompt::~PendingPrompt() { close(); }

bool PendingPrompt::answer(std::size_t index) {
  // A bad index leaves the prompt open: with three answers, 3 is refused and 0 to 2 still work.
  if (!slot_ || index >= request_.answers.size()) return false;
  std::exchange(slot_, nullptr)->finish(index);
  return true;
}

void PendingPrompt::close() {
  if (slot_) std::exchange(slot_, nullptr)->finish(std::nullopt);
}

}  // namespace zuda::window
