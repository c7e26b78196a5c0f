#pragma once

// AppRunner: how the program starts. The program entry creates one with the
// platform, calls run() with its start-up procedure (which installs the
// services of the layers above, such as the HTTP client), and lets the
// runner go when run() returns.
//
// Construction installs the application's logger (one per process: a second
// installation stops the program), then builds the application manager over
// the platform, with the empty asset manager, on the main thread (any other
// thread stops the program with "app should run on main thread").
//
// run() enters the platform's loop. Once launching has finished, the
// start-up procedure runs with the manager borrowed; nothing is flushed then.
// The runner queues a wake-up task right after it, so the effects and windows
// the procedure queued are handled at once by that next entry into the
// application, on every platform.

#include <functional>
#include <memory>

#include "zuda/Forward.h"

#include "zuda/app/app_manager.h"
#include "zuda/app/weak_app.h"

namespace zuda::app {

class AppRunner {
 public:
  explicit AppRunner(std::shared_ptr<platform::Platform> platform);

  // Returns when the platform's loop returns.
  void run(std::move_only_function<void(AppManager&)> on_finish_launching) const;

  const std::shared_ptr<AppCell>& app_manager() const { return app_manager_; }

 private:
  std::shared_ptr<AppCell> app_manager_;
  std::shared_ptr<platform::Platform> platform_;
};

}  // namespace zuda::app
