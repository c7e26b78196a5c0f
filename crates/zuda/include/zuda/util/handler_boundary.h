#pragma once

// Handler boundaries. Errors are values here; an exception that escapes a
// handler - a platform callback, a watched descriptor's callback, an effect's
// observer, listener or deferred step - is a bug, and it stops the program
// where it crossed, through fatal(), with the handler's location, the
// exception's text and the backtrace (as an exception that leaves a
// coroutine does). It never unwinds into the loop or the flush that called.

#include <functional>
#include <string_view>
#include <utility>

#include "xlog/location.h"

namespace zuda::util {

// Stops the program for the exception in flight: "exception escaped
// <boundary>: <what>", logged at `where`. Call it only from a catch block.
[[noreturn]] void exception_escaped(std::string_view boundary, xlog::Location where) noexcept;

// Calls `handler(args...)` inside the boundary; `where` is the handler's place
// (where it was registered).
template <typename F, typename... Args>
decltype(auto) run_handler(xlog::Location where, F&& handler, Args&&... args) {
  try {
    return std::invoke(std::forward<F>(handler), std::forward<Args>(args)...);
  } catch (...) {
    exception_escaped("a handler", where);
  }
}

}  // namespace zuda::util
