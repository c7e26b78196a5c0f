#pragma once

// The bridge that runs the writers' blocking file work (xfile/whole_file.h)
// on the runtime's blocking threads.

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "xruntime/runtime.h"
#include "xstd/error.h"
#include "zuda/future/future.h"

namespace xfile::detail {

inline constexpr std::string_view kBackgroundTaskFailed = "background task failed";

// Runs `call`, which returns an xstd::Result, on the current runtime's
// blocking threads and yields its result. Bind the future to a variable
// before awaiting it when `call` is a lambda (see zuda/future/future.h).
template <typename F, typename R = std::invoke_result_t<F&>>
zuda::future::Future<R> run_blocking(F call) {
  const auto runtime = xruntime::Handle::try_current();
  if (!runtime) co_return xstd::fail(std::string(kBackgroundTaskFailed));
  auto done = co_await runtime->spawn_blocking(std::move(call));
  if (!done) co_return xstd::fail(std::string(kBackgroundTaskFailed));
  co_return std::move(*done);
}

}  // namespace xfile::detail
