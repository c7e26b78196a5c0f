/*
 * Ties a platform's event loop to the application manager. Construction installs the logger and
 * builds the manager over an empty asset source. run() then hands the platform a callback that
 * holds the manager's cell, runs the caller's start-up code and enters the application once more.
 */
#include "zuda/app/app_runner.h"

#include <utility>

#include "xlog/fatal.h"
#include "xlog/line_logger.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/platform/platform.h"

namespace zuda::app {
namespace {

void install_logger() {
  if (!xlog::install_line_logger(xlog::WallClock::now())) xlog::fatal("a logger is already installed");
}

std::shared_ptr<AppCell> build_manager(std::shared_ptr<platform::Platform> platform) {
  install_logger();
  return AppManager::create(std::make_shared<asset::EmptyAssetManager>(), std::move(platform));
}

}  // namespace

// The platform is copied into build_manager() and moved from only afterwards, so app_manager_ must
// stay declared before platform_; in the other order the manager would get a null pointer.
AppRunner::AppRunner(std::shared_ptr<platform::Platform> platform)
    : app_manager_(build_manager(platform)), platform_(std::move(platform)) {}

void AppRunner::run(std::move_only_function<void(AppManager&)> on_finish_launching) const {
  platform_->run([cell = app_manager_, start = std::move(on_finish_launching)]() mutable {
    {
      // The inner scope drops this guard before the next borrow_mut(), so the two borrows never
      // overlap.
      auto manager = cell->borrow_mut();
      start(*manager);
    }
    // The next entry into the application, which flushes what start-up queued.
    cell->borrow_mut()
        ->app()
        .spawn([](WeakApp app) -> future::Future<void> {
          (void)app.update([](AppManager&) {});
          co_return;
        })
        .detach();
  });
}

}  // namespace zuda::app
