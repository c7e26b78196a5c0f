/*
 * Writes the configuration file on a blocking thread, one write at a time, keeping only the newest
 * waiting content. write pushes bytes into the shared Queue and starts a drain if none is queued
 * or running; the drain loops until nothing waits. idle completes once no drain is left.
 */
#include "lomira_ui/xapp/app_config_writer.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

#include "xfile/whole_file.h"
#include "xlog/fatal.h"
#include "xlog/xlog.h"
#include "xruntime/runtime.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"

namespace lomira_ui::xapp {

struct AppConfigWriter::Queue {
  explicit Queue(std::filesystem::path path) : path(std::move(path)) {}

  const std::filesystem::path path;
  std::mutex mutex;
  std::condition_variable drained;
  std::optional<std::string> waiting;  // guarded by mutex
  bool draining = false;               // guarded by mutex: a drain is queued or running

  // Queues the bytes; true when the caller must start a drain.
  bool push(std::string bytes) {
    const std::lock_guard lock(mutex);
    // Newer bytes replace those still waiting: if B and then C arrive while A is being written,
    // only A and C reach the disk.
    waiting = std::move(bytes);
    return !std::exchange(draining, true);
  }

  // Step 2: writes what waits until nothing does.
  void drain() {
    if (!xruntime::on_blocking_thread()) xlog::fatal("the configuration file must be written on a blocking thread");
    for (;;) {
      std::string bytes;
      {
        // The lock covers just the handover, so push never waits for the disk. Checking waiting
        // and clearing draining under one lock keeps a push from slipping in between and leaving
        // bytes with no drain.
        const std::lock_guard lock(mutex);
        if (!waiting) {
          draining = false;
          drained.notify_all();
          return;
        }
        bytes = std::move(*waiting);
        waiting.reset();
      }
      // A failed write is logged and its bytes are not tried again.
      if (auto written = xfile::write_whole_file(path, bytes); !written) {
        XLOG_ERROR_T("lomira_ui::xapp::app_config", "write_app_config_state, path={}: {}", path.string(),
                     written.error().report());
      }
    }
  }

  void wait_idle() {
    std::unique_lock lock(mutex);
    drained.wait(lock, [&] { return !draining; });
  }
};

AppConfigWriter::AppConfigWriter(std::filesystem::path path) : queue_(std::make_shared<Queue>(std::move(path))) {}

const std::filesystem::path& AppConfigWriter::path() const { return queue_->path; }

void AppConfigWriter::write(zuda::App& app, std::string bytes) const {
  // The closure shares ownership of the queue, so a drain can outlive the writer.
  if (!queue_->push(std::move(bytes))) return;
  // Detached: the drain runs to its end.
  auto detached = app.global<xruntime::Runtime>().handle().spawn_blocking([queue = queue_] { queue->drain(); });
}

namespace {

zuda::future::Future<void> await_idle(xruntime::JoinHandle<void> waiting) { co_await std::move(waiting); }

}  // namespace

zuda::future::Future<void> AppConfigWriter::idle(zuda::App& app) const {
  // wait_idle blocks its thread on a condition variable, so it too runs on a blocking thread.
  return await_idle(app.global<xruntime::Runtime>().handle().spawn_blocking([queue = queue_] { queue->wait_idle(); }));
}

}  // namespace lomira_ui::xapp
