#pragma once

// run_with_stack: runs a callable on a new thread with a stack of a given
// size, waits for it, and hands back its result (or rethrows what it threw).
//
// The interface thread walks element trees recursively: every phase of a
// parent calls the same phase of each child, so a deep tree is a deep call
// stack. The program entry therefore starts the interface on a thread with a
// large stack instead of switching stacks inside the walk:
//
//   int main() { return util::run_with_stack(util::kInterfaceThreadStackSize, run_application); }
//
// The stack is reserved address space; pages are committed only as the
// stack grows into them. A thread the system refuses to start stops the
// program.

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace zuda::util {

// The stack the interface thread reserves: 256 MiB, and 1 GiB in builds
// with AddressSanitizer, whose red zones make every frame several times larger.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr std::size_t kInterfaceThreadStackSize = std::size_t{1} << 30;
#else
inline constexpr std::size_t kInterfaceThreadStackSize = std::size_t{256} << 20;
#endif

// Bytes of the calling thread's stack left below the caller, or none when
// the system cannot tell.
std::optional<std::size_t> remaining_stack();

namespace detail {
// Starts `body(context)` on a thread with `stack_size` bytes of stack and
// joins it.
void run_on_thread_with_stack(std::size_t stack_size, void (*body)(void*), void* context);
}  // namespace detail

// `f` returns a value or nothing.
template <typename F>
  requires std::invocable<F&> && (!std::is_reference_v<std::invoke_result_t<F&>>)
std::invoke_result_t<F&> run_with_stack(std::size_t stack_size, F&& f) {
  using R = std::invoke_result_t<F&>;
  struct Run {
    explicit Run(F& f) : f(f) {}
    F& f;
    std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> result{};
    std::exception_ptr failure;
  } run(f);
  detail::run_on_thread_with_stack(
      stack_size,
      [](void* context) {
        Run& run = *static_cast<Run*>(context);
        try {
          if constexpr (std::is_void_v<R>) {
            std::invoke(run.f);
          } else {
            run.result.emplace(std::invoke(run.f));
          }
        } catch (...) {
          run.failure = std::current_exception();
        }
      },
      &run);
  if (run.failure) std::rethrow_exception(run.failure);
  if constexpr (!std::is_void_v<R>) return std::move(*run.result);
}

}  // namespace zuda::util
