#include "lomira_ai_chat/chat_db/write_lanes.h"

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "xlog/result_ext.h"
#include "xruntime/oneshot.h"

namespace lomira_ai_chat::chat_db {

using zuda::future::Future;

namespace {

using Outcome = xruntime::Oneshot<xstd::Result<void>>;
using Emptied = xruntime::Oneshot<bool>;

Future<xstd::Result<void>> wait_for(Outcome::Receiver outcome) {
  auto done = co_await outcome;
  if (!done) co_return xstd::fail("the write was dropped before it ran");
  co_return std::move(*done);
}

// The lanes with writes, of every WriteLanes of the process, and who waits
// for there to be none.
struct Tally {
  std::mutex lock;
  // Guarded by lock.
  std::size_t running = 0;
  std::vector<Emptied::Sender> waiting;
};

Tally& tally() {
  static Tally lanes;
  return lanes;
}

}  // namespace

// One lane counted as having writes, for as long as this lives.
class WriteLanes::Running {
 public:
  Running() {
    const std::lock_guard guard(tally().lock);
    ++tally().running;
  }
  Running(Running&& other) noexcept : counted_(std::exchange(other.counted_, false)) {}
  Running& operator=(Running&&) = delete;
  ~Running() {
    if (!counted_) return;
    std::vector<Emptied::Sender> woken;
    {
      const std::lock_guard guard(tally().lock);
      if (--tally().running == 0) std::swap(woken, tally().waiting);
    }
    // After the lock: the waiters resume elsewhere.
    for (Emptied::Sender& waiter : woken) std::move(waiter).send(true);
  }

 private:
  bool counted_ = true;
};

struct WriteLanes::Pending {
  Write write;
  xlog::Location caller;
  // The caller of write(), who gets the outcome instead of the log.
  std::optional<Outcome::Sender> waiter;
};

struct WriteLanes::State {
  explicit State(xruntime::Handle handle) : runtime(std::move(handle)) {}

  xruntime::Handle runtime;
  std::mutex lock;
  // A key is here while its lane's task runs. Guarded by lock.
  std::map<WriteKey, std::deque<Pending>> lanes;
};

Future<void> WriteLanes::drain(std::shared_ptr<State> state, WriteKey key, Running) {
  for (;;) {
    std::optional<Pending> next;
    {
      const std::lock_guard guard(state->lock);
      auto lane = state->lanes.find(key);
      if (lane->second.empty()) {
        state->lanes.erase(lane);
        co_return;
      }
      next.emplace(std::move(lane->second.front()));
      lane->second.pop_front();
    }
    auto write = next->write();
    auto done = co_await std::move(write);
    if (next->waiter) {
      std::move(*next->waiter).send(std::move(done));
    } else if (!done) {
      xlog::log_error_with_caller(next->caller, xlog::error_report(done.error()), xlog::Level::Error);
    }
  }
}

WriteLanes::WriteLanes(xruntime::Handle runtime) : state_(std::make_shared<State>(std::move(runtime))) {}

void WriteLanes::submit(WriteKey key, Write write, Queued queued, xlog::Location caller) const {
  enqueue(key, Pending{.write = std::move(write), .caller = caller, .waiter = std::nullopt}, queued);
}

void WriteLanes::enqueue(WriteKey key, Pending pending, Queued queued) const {
  std::deque<Pending> dropped;
  bool start = false;
  {
    const std::lock_guard guard(state_->lock);
    auto [lane, inserted] = state_->lanes.try_emplace(key);
    start = inserted;
    if (queued == Queued::Drop) std::swap(dropped, lane->second);
    lane->second.push_back(std::move(pending));
  }
  // After the lock: the dropped writes are destroyed, their waiters told
  // that the newer write stands for theirs.
  for (Pending& superseded : dropped) {
    if (superseded.waiter) std::move(*superseded.waiter).send(xstd::Result<void>());
  }
  if (start) {
    // Dropping the handle detaches the lane's task.
    [[maybe_unused]] auto detached = state_->runtime.spawn(drain(state_, key, Running()));
  }
}

Future<xstd::Result<void>> WriteLanes::write(WriteKey key, Write write, Queued queued, xlog::Location caller) const {
  auto [waiter, outcome] = Outcome::open();
  enqueue(key, Pending{.write = std::move(write), .caller = caller, .waiter = std::move(waiter)}, queued);
  return wait_for(std::move(outcome));
}

Future<void> WriteLanes::every_lane_emptied() {
  std::optional<Emptied::Receiver> emptied;
  {
    const std::lock_guard guard(tally().lock);
    if (tally().running == 0) co_return;
    auto [waiter, receiver] = Emptied::open();
    tally().waiting.push_back(std::move(waiter));
    emptied.emplace(std::move(receiver));
  }
  co_await *emptied;
}

}  // namespace lomira_ai_chat::chat_db
