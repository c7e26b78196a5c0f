#pragma once

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "zuda_secret/glib_ptr.h"

namespace zuda_secret::detail {

// Ends the blocking waits of one thread that take too long. The Secret
// Service's calls wait on D-Bus, and a prompt waits on the user, with no
// bound of their own: a prompt nobody answers, or a service that never
// replies, would hold the calling thread forever. Each wait gets a
// cancellable, which the watchdog's own thread cancels once the wait's bound
// has passed; the call then fails with G_IO_ERROR_CANCELLED (prompt.h
// dismissing a prompt it showed).
//
// One wait at a time: the call thread runs one call after another. After
// stop_prompts() the program is closing: a prompt is not waited for at all.
//
// The watchdog's thread runs only while a wait does: the first wait starts
// it, and it ends once no wait is left to watch, so a program that is not
// talking to the service keeps no thread for it.
class Watchdog {
 public:
  enum class Kind {
    Reply,   // the service's answer to a call
    Prompt,  // the user's answer to a prompt being shown
  };

  class Wait {
   public:
    Wait(const Wait&) = delete;
    Wait& operator=(const Wait&) = delete;
    ~Wait();

    GCancellable* cancellable() const { return cancellable_.get(); }
    // Whether the watchdog ended this wait (its bound passed, or prompts
    // stopped), as opposed to the call ending by itself.
    bool ended_by_watchdog() const;

   private:
    friend class Watchdog;
    Wait(Watchdog& watchdog, GObjectPtr<GCancellable> cancellable) : watchdog_(watchdog), cancellable_(std::move(cancellable)) {}

    Watchdog& watchdog_;
    GObjectPtr<GCancellable> cancellable_;
  };

  Watchdog(std::chrono::milliseconds reply, std::chrono::milliseconds prompt);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // A wait that the watchdog ends after the bound of `kind`.
  Wait start(Kind kind);
  void stop_prompts();
  bool prompts_stopped() const;

 private:
  using Clock = std::chrono::steady_clock;

  void watch(std::stop_token stop);
  void end_current();  // under mutex_

  const std::chrono::milliseconds reply_;
  const std::chrono::milliseconds prompt_;
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  // The wait in progress, if any.
  GCancellable* current_ = nullptr;
  Kind current_kind_ = Kind::Reply;
  Clock::time_point deadline_;
  bool ended_ = false;
  std::uint64_t started_ = 0;  // waits started, so the thread sees each
  bool prompts_stopped_ = false;
  // Whether thread_ is watching; it clears this, under mutex_, as it ends.
  bool watching_ = false;
  std::jthread thread_;
};

}  // namespace zuda_secret::detail
