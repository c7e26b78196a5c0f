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
      queue_->changed.notify_one();
      return true;
    }
  }
  return false;  // `job` is destroyed here, after the lock
}

void Worker::stop(Callback closed) {
  {
    std::lock_guard guard(queue_->lock);
    if (!queue_->ended) {
      queue_->stopping = true;
      if (closed) queue_->on_closed.push_back(std::move(closed));
      queue_->changed.notify_one();
      return;
    }
  }
  if (closed) closed();
}

void Worker::run(std::shared_ptr<Queue> queue, ConnectOptions options, OpenedSender opened) {
  ::pthread_setname_np(::pthread_self(), "xdb-connection");
  {
    auto session = Session::open(options);
    if (!session) {
      std::move(opened).send(std::unexpected(std::move(session).error()));
    } else if (std::move(opened).send({})) {
      serve(*queue, *session);
    }
  }  // the connection is closed here
  end(*queue);
}

void Worker::serve(Queue& queue, Session& session) {
  for (;;) {
    std::optional<Job> job;
    {
      std::unique_lock guard(queue.lock);
      queue.changed.wait(guard, [&] { return !queue.jobs.empty() || queue.stopping; });
      if (queue.jobs.empty()) return;
      job.emplace(std::move(queue.jobs.front()));
      queue.jobs.pop_front();
    }
    (*job)(session);
  }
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
