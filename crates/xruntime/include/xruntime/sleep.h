#pragma once

// Sleep: a timer of the async runtime, made by Handle::sleep or sleep_until.
// It completes once its deadline has passed on the runtime's clock.
//
//   co_await runtime.sleep(250ms);
//
// It can also be polled beside other awaitables: an I/O driver waits for its
// descriptors or its timeout that way. It registers with the reactor at its
// first pending poll, keeping the poller's waker, and unregisters when it is
// destroyed. Any executor may await it: the reactor wakes the waiter, whose
// job then runs on its own executor. A timer still pending when its runtime
// shuts down never fires.

#include <cstdint>
#include <memory>
#include <optional>

#include "zuda/future/future.h"
#include "zuda/future/waker.h"
#include "zuda/executor/dispatcher.h"

namespace xruntime {

namespace detail {
class Reactor;
}

class [[nodiscard]] Sleep {
 public:
  Sleep(std::shared_ptr<detail::Reactor> reactor, zuda::executor::Instant deadline)
      : reactor_(std::move(reactor)), deadline_(deadline) {}
  Sleep(Sleep&& other) noexcept;
  Sleep& operator=(Sleep&& other) noexcept;
  Sleep(const Sleep&) = delete;
  Sleep& operator=(const Sleep&) = delete;
  ~Sleep();

  zuda::executor::Instant deadline() const { return deadline_; }

  // True once the deadline has passed; otherwise keeps `waker` to wake then.
  bool poll(const zuda::future::Waker& waker);

  auto operator co_await() & noexcept { return Awaiter(*this); }
  auto operator co_await() && noexcept { return Awaiter(*this); }

 private:
  class Awaiter final : public zuda::future::ParkingAwaiter {
   public:
    explicit Awaiter(Sleep& sleep) : sleep_(sleep) {}
    bool poll(const zuda::future::Waker& waker) override { return sleep_.poll(waker); }
    void await_resume() const noexcept {}

   private:
    Sleep& sleep_;
  };

  void unregister() noexcept;

  std::shared_ptr<detail::Reactor> reactor_;
  zuda::executor::Instant deadline_;
  std::optional<std::uint64_t> timer_;  // the reactor's key, once registered
};

}  // namespace xruntime
