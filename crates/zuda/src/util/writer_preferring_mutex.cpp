#include "zuda/util/writer_preferring_mutex.h"

namespace zuda::util {

// Every operation here is sequentially consistent, waits included. The
// standard library's wait announces the waiter before it looks at the state
// a last time, and a notifier changes the state before it looks for waiters:
// in the one order of all these operations, either the notifier finds the
// waiter or the waiter finds the change, so no wake-up is lost.

void WriterPreferringMutex::lock() {
  writers_.lock();
  // Readers that arrive from now on wait; the ones inside finish.
  std::uint32_t state = state_.fetch_or(kWriter) | kWriter;
  while (state != kWriter) {
    state_.wait(state);
    state = state_.load();
  }
}

void WriterPreferringMutex::unlock() {
  state_.store(0);
  state_.notify_all();
  writers_.unlock();
}

void WriterPreferringMutex::lock_shared() {
  std::uint32_t state = state_.load();
  for (;;) {
    if ((state & kWriter) != 0) {
      state_.wait(state);
      state = state_.load();
    } else if (state_.compare_exchange_weak(state, state + 1)) {
      return;
    }
  }
}

void WriterPreferringMutex::unlock_shared() {
  // The last reader out lets the waiting writer in.
  if (state_.fetch_sub(1) == (kWriter | 1)) state_.notify_all();
}

}  // namespace zuda::util
