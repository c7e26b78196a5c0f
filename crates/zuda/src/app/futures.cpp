/*
 * Guards the ways into the application from asynchronous code. A weak handle becomes a strong one
 * or a failed result, and an executor is handed out only once its dispatcher is known to exist.
 */
#include <memory>
#include <string>

#include "xlog/fatal.h"
#include "xlog/xlog.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"

namespace zuda::app {

namespace detail {

// The level is checked first so that the backtrace is gathered only when the record will be
// wanted.
void log_spawn_while_quitting(std::string_view target, xlog::Location caller) {
  if (!xlog::enabled(xlog::Level::Error, target)) return;
  const std::string message = "Can't spawn on main thread after on_app_quit\n" + xlog::backtrace_text();
  xlog::log(xlog::Record{
      .level = xlog::Level::Error,
      .target = target,
      .module_path = target,
      .file = caller.file,
      .line = caller.line,
      .message = message,
  });
}

}  // namespace detail

// The returned pointer keeps the cell alive for as long as the caller holds it.
xstd::Result<std::shared_ptr<AppCell>> WeakApp::upgrade_app_manager() const {
  if (auto cell = app_manager_.lock()) return cell;
  return xstd::fail("app was released");
}

const executor::ForegroundExecutor& App::checked_foreground_executor() const {
  if (!this_app_.foreground_executor().dispatcher()) xlog::fatal("the application was made without a dispatcher");
  return this_app_.foreground_executor();
}

// Spawning while quitting is reported with the caller's location but not refused: the executor is
// returned all the same.
const executor::ForegroundExecutor& App::foreground_executor(xlog::Location caller) const {
  if (quitting_) detail::log_spawn_while_quitting("zuda::app::app::app_fields", caller);
  return checked_foreground_executor();
}

const executor::BackgroundExecutor& App::background_executor() const {
  if (!this_app_.background_executor().dispatcher()) xlog::fatal("the application was made without a dispatcher");
  return this_app_.background_executor();
}

}  // namespace zuda::app
