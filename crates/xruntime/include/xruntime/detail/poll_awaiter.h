#pragma once

// The awaiter of the runtime's awaitables whose poll gives a value once it is
// ready and none before, having kept the waker:
//
//   auto ready() noexcept {
//     return detail::PollAwaiter([this](const zuda::future::Waker& waker) { return poll_ready(waker); });
//   }
//
// co_await yields the value. The awaitable must outlive the co_await.

#include <optional>
#include <type_traits>
#include <utility>

#include "zuda/future/future.h"
#include "zuda/future/waker.h"

namespace xruntime::detail {

template <typename Poll>
class PollAwaiter final : public zuda::future::ParkingAwaiter {
 public:
  using Value = typename std::invoke_result_t<Poll&, const zuda::future::Waker&>::value_type;

  explicit PollAwaiter(Poll poll) : poll_(std::move(poll)) {}

  bool poll(const zuda::future::Waker& waker) override {
    value_ = poll_(waker);
    return value_.has_value();
  }
  Value await_resume() { return std::move(*value_); }

 private:
  Poll poll_;
  std::optional<Value> value_;
};

}  // namespace xruntime::detail
