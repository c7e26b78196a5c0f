#pragma once

// FunctionRef<R(Args...)>: a borrowed callable, for a callback that is called
// during the call it is passed to and never kept. It stores a pointer to the
// caller's callable and a plain function that calls it, so passing a lambda
// allocates nothing and the callee need not be a template:
//
//   void visit(FunctionRef<void(int)> each);
//   visit([&](int value) { total += value; });
//
// The callable must outlive every call. A temporary passed as the argument
// lives until the full expression ends, which covers the call it is passed
// to; storing a FunctionRef beyond that dangles.

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace xstd {

template <typename Signature>
class FunctionRef;

template <typename R, typename... Args>
class FunctionRef<R(Args...)> {
 public:
  template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> && std::is_invocable_r_v<R, F&, Args...>)
  FunctionRef(F&& callable) noexcept  // NOLINT: converts implicitly, like a function pointer
      : callable_(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
        call_([](void* callable, Args... args) -> R {
          return std::invoke(*static_cast<std::remove_reference_t<F>*>(callable), std::forward<Args>(args)...);
        }) {}

  R operator()(Args... args) const { return call_(callable_, std::forward<Args>(args)...); }

 private:
  void* callable_;
  R (*call_)(void*, Args...);
};

}  // namespace xstd
