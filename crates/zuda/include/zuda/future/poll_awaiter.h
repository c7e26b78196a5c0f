#pragma once

// The awaiter of an awaitable whose poll gives a value once it is ready and
// none before, having kept the waker:
//
//   auto ready() noexcept {
//     return PollAwaiter([this](const Waker& waker) { return poll_ready(waker); });
//   }
//
// co_await yields the value, or nothing when `Result` is void (the await of a
// Task<void>, whose poll gives an empty Output). The awaitable must outlive
// the co_await.

#include <optional>
#include <type_traits>
#include <utility>

#include "zuda/future/future.h"
#include "zuda/future/waker.h"

namespace zuda::future {

template <typename Poll, typename Result = typename std::invoke_result_t<Poll&, const Waker&>::value_type>
class PollAwaiter final : public ParkingAwaiter {
 public:
  using Value = typename std::invoke_result_t<Poll&, const Waker&>::value_type;

  explicit PollAwaiter(Poll poll) : poll_(std::move(poll)) {}

  bool poll(const Waker& waker) override {
    value_ = poll_(waker);
    return value_.has_value();
  }
  Result await_resume() {
    if constexpr (!std::is_void_v<Result>) return std::move(*value_);
  }

 private:
  Poll poll_;
  std::optional<Value> value_;
};

}  // namespace zuda::future
