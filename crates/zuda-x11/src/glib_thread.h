#pragma once

// GLibThread: a thread of its own running a GLib main loop on a main context
// of its own, which is the thread-default context there. What is started
// from work posted to it (D-Bus calls, signal subscriptions, exported
// objects) calls back on it, so none of it ever runs on, or waits on, the
// main thread.
//
//   GLibThread thread("portal");
//   thread.post([] { /* on the thread, in the order posted */ });
//
// Destroying it runs the work posted before, then ends the loop, runs what
// that work left to the context (one-shot clean-ups such as those GDBus
// schedules when a subscription is removed) and joins the thread; the work
// must leave nothing behind that calls back on the context again and again
// (subscriptions, repeating sources) by then.

#include <functional>
#include <string>
#include <thread>

typedef struct _GMainContext GMainContext;

namespace zuda_x11 {

class GLibThread {
 public:
  explicit GLibThread(std::string name);
  ~GLibThread();
  GLibThread(const GLibThread&) = delete;
  GLibThread& operator=(const GLibThread&) = delete;

  // Any thread.
  void post(std::move_only_function<void()> work);

 private:
  GMainContext* context_;
  std::move_only_function<void()> quit_;
  std::jthread thread_;
};

}  // namespace zuda_x11
