#pragma once

// A future that owns a function object and its arguments, calls the function
// when it is first run, and awaits the future it returns:
//
//   foreground.spawn(call_owned([name = std::move(name)]() -> Future<void> {
//     co_await save(name);   // `name` lives in the outer frame, not in a
//   }));                     // temporary lambda that is gone by now
//
// A lambda coroutine reads its captures through the lambda object, which is
// usually a temporary destroyed right after the call; owning the lambda here
// keeps the captures alive for as long as its future runs. The function gets
// its arguments as references to the owned copies, valid for the same time.
// Dropped before its first run, it destroys the function unrun.

#include <functional>
#include <type_traits>

#include "zuda/future/future.h"

namespace zuda::future {

namespace detail {
template <typename F>
struct FutureOutput;
template <typename T>
struct FutureOutput<Future<T>> {
  using type = T;
};
}  // namespace detail

template <typename F, typename... Args>
  requires std::is_invocable_v<F&, Args&...>
Future<typename detail::FutureOutput<std::invoke_result_t<F&, Args&...>>::type> call_owned(F f, Args... args) {
  co_return co_await std::invoke(f, args...);
}

}  // namespace zuda::future
