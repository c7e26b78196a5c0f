#pragma once

// A pool clock that moves only when a test moves it:
//
//   auto clock = std::make_shared<xdb::testing::ManualClock>();
//   xdb::PoolOptions pool_options{.clock = clock};
//   auto pool = co_await xdb::Pool::connect(connect_options, std::move(pool_options));
//   clock->advance(std::chrono::seconds(601));   // idle connections expire
//
// Timers whose deadline the clock reaches are woken by advance(), on the
// calling thread's terms: their jobs run on their own executors.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "xdb/clock.h"
#include "zuda/future/waker.h"

namespace xdb::testing {

class ManualClock final : public Clock, public std::enable_shared_from_this<ManualClock> {
 public:
  Instant now() const override;
  std::unique_ptr<Timer> timer(Instant deadline) const override;

  void advance(std::chrono::nanoseconds duration);

 private:
  class ManualTimer;

  bool poll(std::uint64_t id, Instant deadline, const zuda::future::Waker& waker) const;
  void forget(std::uint64_t id) const;

  mutable std::mutex lock_;
  // Guarded by lock_.
  Instant now_ = Instant() + std::chrono::hours(1);
  mutable std::uint64_t next_id_ = 0;
  mutable std::map<std::uint64_t, std::pair<Instant, zuda::future::Waker>> waiting_;
};

}  // namespace xdb::testing
