#pragma once

// AppConfigWriter: writes the configuration file off the main thread.
//
// The application writes the whole record each time a setting changes, which
// is once per bounds change while a window is dragged. Each write:
//   1. main thread: the record is serialised (cheap) and handed over; it
//      replaces a record still waiting for its turn, so only the newest one
//      is ever written next;
//   2. a blocking thread of the runtime: one drain at a time writes the
//      waiting bytes (app_config.h: temporary file, flush, rename), then the
//      next waiting bytes, until none wait;
//   3. a write that fails is logged at error level with the path; the record
//      in memory stays, and the next change writes it again.
// So writes land in order and the last record handed over is the one the
// file ends with. At quit the application awaits idle(), which completes once
// nothing waits or is being written.
//
// The writer is a handle: copies share one queue. Main thread only, except
// for its own drain.

#include <filesystem>
#include <memory>
#include <string>

#include "zuda/Forward.h"
#include "zuda/future/future.h"

namespace lomira_ui::xapp {

class AppConfigWriter {
 public:
  explicit AppConfigWriter(std::filesystem::path path);

  const std::filesystem::path& path() const;

  // Queues `bytes` as the file's next content (see above). Needs the
  // runtime global (xruntime::init).
  void write(zuda::App& app, std::string bytes) const;

  // Completes once no write waits or runs.
  zuda::future::Future<void> idle(zuda::App& app) const;

  struct Queue;

 private:
  std::shared_ptr<Queue> queue_;
};

}  // namespace lomira_ui::xapp
