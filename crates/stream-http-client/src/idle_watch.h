#pragma once

// IdleWatch: when a transfer has been silent for too long. The silence is the
// time since bytes last moved; it does not run while the transfer stands
// paused on our side (its reader has not drained the buffer, or its upload
// reader has nothing yet), and it starts over when the transfer goes on.
//
// Beside it, the socket loop's idle timer as pure functions of the moments
// involved: whether a deadline has run out, and when the timer fires.

#include <chrono>
#include <optional>

#include "zuda/executor/dispatcher.h"

namespace stream_http_client {

class IdleWatch {
 public:
  using Instant = zuda::executor::Instant;

  IdleWatch(std::chrono::milliseconds limit, Instant now) : limit_(limit), last_activity_(now) {}

  std::chrono::milliseconds limit() const { return limit_; }

  void on_activity(Instant now) { last_activity_ = now; }
  void set_paused(bool paused, Instant now) {
    if (paused_ && !paused) last_activity_ = now;
    paused_ = paused;
  }

  // When the transfer will have been silent for too long; none while paused.
  std::optional<Instant> deadline() const {
    if (paused_) return std::nullopt;
    return zuda::executor::deadline_after(last_activity_, limit_);
  }

 private:
  std::chrono::milliseconds limit_;
  Instant last_activity_;
  bool paused_ = false;
};

// Whether the transfer's idle deadline (none: no limit, or paused) has passed at `now`.
inline bool ran_out(std::optional<IdleWatch::Instant> deadline, IdleWatch::Instant now) {
  return deadline && *deadline <= now;
}

// When the loop's idle timer must fire, given the moment it is set for (none
// when it is not) and the earliest idle deadline of the transfers: that
// deadline, unless the timer fires earlier already - it then finds nothing
// due and is set again, which is cheaper than setting it at every byte; none
// when no transfer has a deadline.
inline std::optional<IdleWatch::Instant> idle_timer_moment(std::optional<IdleWatch::Instant> set,
                                                           std::optional<IdleWatch::Instant> earliest) {
  if (!earliest) return std::nullopt;
  if (set && *set <= *earliest) return set;
  return earliest;
}

}  // namespace stream_http_client
