#pragma once

// Clock: the time a runtime's timers (Sleep) and the deadlines of the work on
// it are measured on. The program's runtimes run on SteadyClock, the steady
// clock itself. A test gives its runtime a clock it can move forward
// (xruntime/testing/test_clock.h), so a limit of minutes runs out at once
// while real input and output go on.
//
// The reactor arms its timerfd on the steady clock, for the steady moment at
// which the runtime's clock will read a timer's deadline; a clock that jumps
// tells the reactor to arm again (on_jump), which then fires every timer the
// jump made due.

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include "zuda/executor/dispatcher.h"

namespace xruntime {

class Clock {
 public:
  using Instant = zuda::executor::Instant;

  // Undoes an on_jump registration when destroyed; once it is gone the
  // callback is not running and is never called again.
  class JumpRegistration {
   public:
    JumpRegistration() = default;
    explicit JumpRegistration(std::function<void()> unregister) : unregister_(std::move(unregister)) {}
    JumpRegistration(JumpRegistration&& other) noexcept : unregister_(std::exchange(other.unregister_, nullptr)) {}
    JumpRegistration& operator=(JumpRegistration&& other) noexcept {
      if (this != &other) {
        reset();
        unregister_ = std::exchange(other.unregister_, nullptr);
      }
      return *this;
    }
    JumpRegistration(const JumpRegistration&) = delete;
    JumpRegistration& operator=(const JumpRegistration&) = delete;
    ~JumpRegistration() { reset(); }

    void reset() {
      if (unregister_) std::exchange(unregister_, nullptr)();
    }

   private:
    std::function<void()> unregister_;
  };

  virtual ~Clock() = default;

  // Monotonic: never reads earlier than before.
  virtual Instant now() const = 0;
  // The moment of the steady clock at which this clock reads `at`, as long
  // as it does not jump.
  virtual Instant steady_moment_of(Instant at) const = 0;
  // Calls `jumped` on the jumping thread each time the clock jumps forward
  // (a clock that never jumps never calls it).
  [[nodiscard]] virtual JumpRegistration on_jump(std::function<void()> jumped) = 0;
};

// The steady clock, which never jumps.
class SteadyClock final : public Clock {
 public:
  Instant now() const override { return std::chrono::steady_clock::now(); }
  Instant steady_moment_of(Instant at) const override { return at; }
  JumpRegistration on_jump(std::function<void()>) override { return {}; }
};

}  // namespace xruntime
