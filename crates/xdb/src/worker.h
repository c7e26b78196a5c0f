#pragma once

// The thread of one connection and its queue of jobs.
//
// The thread opens the connection, reports the outcome, then runs the jobs
// posted to it one at a time in the order they were posted. stop() lets it
// finish the jobs posted before, close the connection and end; it then calls
// the `closed` callbacks (on that thread) as its last act. The thread is
// detached: nobody waits for it, so a worker can be dropped from any thread,
// its own included.
//
// A connection with nothing to do keeps no thread: once the queue has been
// empty for kIdleEnd the thread ends and leaves the connection open in the
// queue, and the next job (or stop()) starts a thread for it again. One
// thread at most serves the connection at a time, so its statements still
// run one after another, in order.
//
// run_on() is how the rest of the library talks to a worker: it posts a job
// and awaits its result through a one-shot, so the awaiting task is woken on
// its own executor and never resumed on the worker thread.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "session.h"
#include "xdb/connection.h"
#include "xruntime/oneshot.h"
#include "xstd/error.h"
#include "zuda/future/future.h"

namespace xdb::detail {

class Worker {
 public:
  using Job = std::move_only_function<void(Session&)>;
  using Callback = std::move_only_function<void()>;
  using OpenedSender = xruntime::Oneshot<xstd::Result<void>>::Sender;

  // As the program's thread pools: long enough for a burst of statements,
  // gone soon after the program comes to rest.
  static constexpr std::chrono::seconds kIdleEnd{1};

  // What the worker and its thread share.
  struct Queue {
    std::mutex lock;
    std::condition_variable changed;
    // Guarded by lock.
    std::deque<Job> jobs;
    bool stopping = false;
    bool ended = false;
    // Whether a thread serves the queue; only that thread uses `session`.
    bool serving = true;
    std::optional<Session> session;
    std::vector<Callback> on_closed;
  };

  // Starts the thread, which opens the connection and sends the outcome to
  // `opened`. When nobody receives it, the thread closes the connection again.
  static xstd::Result<std::shared_ptr<Worker>> start(ConnectOptions options, OpenedSender opened);

  // For start(): the worker of the thread that serves `queue`.
  explicit Worker(std::shared_ptr<Queue> queue) : queue_(std::move(queue)) {}
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  // Stops the worker.
  ~Worker() { stop(); }

  // Queues `job`; false (and the job is dropped) once the worker has stopped.
  bool post(Job job);
  // After the jobs posted so far: closes the connection and ends the thread,
  // then calls `closed` - at once on this thread when it has ended already.
  void stop(Callback closed = {});

 private:
  static void run(std::shared_ptr<Queue> queue, ConnectOptions options, OpenedSender opened);
  // Runs the jobs until the queue has stopped, or stayed empty for kIdleEnd.
  static void serve(const std::shared_ptr<Queue>& queue);
  // Starts a thread to serve `queue`, which has none (queue.lock held);
  // false when no thread could be started.
  static bool serve_again(const std::shared_ptr<Queue>& queue);
  static void end(Queue& queue);

  std::shared_ptr<Queue> queue_;
};

// Runs `work` on `worker` and completes with its result; a job the worker
// dropped unrun (it had stopped) gives the error "the connection is closed".
template <typename T>
zuda::future::Future<xstd::Result<T>> run_on(std::shared_ptr<Worker> worker,
                                             std::move_only_function<xstd::Result<T>(Session&)> work) {
  auto [sender, receiver] = xruntime::Oneshot<xstd::Result<T>>::open();
  worker->post([work = std::move(work), sender = std::move(sender)](Session& session) mutable {
    std::move(sender).send(work(session));
  });
  auto outcome = co_await std::move(receiver);
  if (!outcome) co_return xstd::fail("the connection is closed");
  co_return std::move(*outcome);
}

}  // namespace xdb::detail
