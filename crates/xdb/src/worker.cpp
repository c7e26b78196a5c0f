#include "worker.h"

#include <pthread.h>

#include <exception>
#include <optional>
#include <system_error>
#include <thread>

namespace xdb::detail {

xstd::Result<std::shared_ptr<Worker>> Worker::start(ConnectOptions options, OpenedSender opened) {
  auto queue = std::make_shared<Queue>();
  try {
    std::thread(run, queue, std::move(options), std::move(opened)).detach();
  } catch (const std::system_error& failure) {
    return xstd::fail("no thread for the connection: {}", failure.what());
  }
  return std::make_shared<Worker>(std::move(queue));
}

bool Worker::post(Job job) {
  {
    std::lock_guard guard(queue_->lock);
    if (!queue_->stopping && !queue_->ended) {
      queue_->jobs.push_back(std::move(job));
      if (queue_->serving) {
        queue_->changed.notify_one();
        return true;
      }
      if (serve_again(queue_)) return true;
      // Taken back: no thread would ever run it.
      job = std::move(queue_->jobs.back());
      queue_->jobs.pop_back();
    }
  }
  return false;  // `job` is destroyed here, after the lock
}

void Worker::stop(Callback closed) {
  bool close_here = false;
  {
    std::lock_guard guard(queue_->lock);
    if (!queue_->ended) {
      queue_->stopping = true;
      if (closed) queue_->on_closed.push_back(std::move(closed));
      if (queue_->serving) {
        queue_->changed.notify_one();
        return;
      }
      // Closed on a thread of its own, as by the thread that served it; on
      // this one when none can be started.
      if (serve_again(queue_)) return;
      queue_->serving = true;
      close_here = true;
    }
  }
  if (close_here) {
    queue_->session.reset();
    end(*queue_);
  } else if (closed) {
    closed();  // it had ended already
  }
}

bool Worker::serve_again(const std::shared_ptr<Queue>& queue) {
  try {
    std::thread([queue] {
      ::pthread_setname_np(::pthread_self(), "xdb-connection");
      serve(queue);
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  queue->serving = true;
  return true;
}

void Worker::run(std::shared_ptr<Queue> queue, ConnectOptions options, OpenedSender opened) {
  ::pthread_setname_np(::pthread_self(), "xdb-connection");
  auto session = Session::open(options);
  if (!session) {
    std::move(opened).send(std::unexpected(std::move(session).error()));
  } else {
    // In the queue before the outcome is sent: a job posted once the opening
    // is known finds the connection there.
    {
      std::lock_guard guard(queue->lock);
      queue->session.emplace(std::move(*session));
    }
    if (std::move(opened).send({})) {
      serve(queue);
      return;
    }
    queue->session.reset();  // nobody took the connection: closed here
  }
  end(*queue);
}

void Worker::serve(const std::shared_ptr<Queue>& queue) {
  for (;;) {
    std::optional<Job> job;
    {
      std::unique_lock guard(queue->lock);
      const bool woken =
          queue->changed.wait_for(guard, kIdleEnd, [&] { return !queue->jobs.empty() || queue->stopping; });
      if (!woken) {
        // Idle: the connection stays open without a thread until the next job.
        queue->serving = false;
        return;
      }
      if (queue->jobs.empty()) break;  // stopping, every job run
      job.emplace(std::move(queue->jobs.front()));
      queue->jobs.pop_front();
    }
    (*job)(*queue->session);
  }
  queue->session.reset();  // the connection is closed here
  end(*queue);
}

void Worker::end(Queue& queue) {
  std::deque<Job> unrun;  // dropped after the lock: their waiters see the connection closed
  std::vector<Callback> closed;
  {
    std::lock_guard guard(queue.lock);
    queue.ended = true;
    unrun = std::move(queue.jobs);
    closed = std::move(queue.on_closed);
  }
  unrun.clear();
  for (auto& callback : closed) callback();
}

}  // namespace xdb::detail
