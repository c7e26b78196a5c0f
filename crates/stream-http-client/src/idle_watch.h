#pragma once

// IdleWatch: when a transfer has been silent for too long. The silence is the
// time since bytes last moved; it does not run while the transfer stands
// paused on our side (its reader has not drained the buffer, or its upload
// reader has nothing yet), and it starts over when the transfer goes on.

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

}  // namespace stream_http_client
