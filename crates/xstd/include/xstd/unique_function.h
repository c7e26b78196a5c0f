#pragma once

// UniqueFunction<R(Args...)>: an owned callable that is moved, never copied,
// for a callback that is kept (a listener, a measure function, an observer):
//
//   std::vector<UniqueFunction<void(const Event&, window::Window&)>> listeners;
//   listeners.emplace_back([state = std::move(state)](const Event&, window::Window&) mutable { ... });
//
// It does what std::move_only_function does for a plain signature, with one
// difference that is its reason to be: its parameter types may be
// incomplete wherever it is declared, held, moved or destroyed, and need be
// complete only where it is called. The standard one (as of g++ 12) needs
// the complete type of every parameter to be instantiated at all, so a
// header holding a listener that takes a `Window&` had to read the whole
// window.
//
// A callable of at most two pointers that moves without throwing is kept in
// place; a larger one on the heap. A default-built one, one made from
// nullptr and one made from a null function pointer are empty; calling an
// empty one stops the program. A moved-from one is empty.

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace xstd {

template <typename Signature>
class UniqueFunction;

namespace detail {
template <typename T>
inline constexpr bool is_unique_function = false;
template <typename Signature>
inline constexpr bool is_unique_function<UniqueFunction<Signature>> = true;
}  // namespace detail

template <typename R, typename... Args>
class UniqueFunction<R(Args...)> {
 public:
  UniqueFunction() noexcept = default;
  UniqueFunction(std::nullptr_t) noexcept {}  // NOLINT: converts implicitly, like the standard one

  template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, UniqueFunction> &&
             !std::is_same_v<std::remove_cvref_t<F>, std::nullptr_t> &&
             !std::is_member_pointer_v<std::decay_t<F>> && std::is_constructible_v<std::decay_t<F>, F> &&
             std::is_invocable_r_v<R, std::decay_t<F>&, Args...>)
  UniqueFunction(F&& callable) {  // NOLINT: converts implicitly, like the standard one
    using T = std::decay_t<F>;
    // A function pointer may be null (a function itself never is), and so
    // may another UniqueFunction be empty.
    if constexpr (std::is_pointer_v<std::remove_reference_t<F>> || detail::is_unique_function<T>) {
      if (callable == nullptr) return;
    }
    if constexpr (kept_in_place<T>) {
      ::new (static_cast<void*>(storage_.bytes)) T(std::forward<F>(callable));
    } else {
      storage_.pointer = std::make_unique<T>(std::forward<F>(callable)).release();
    }
    call_ = &call<T>;
    manage_ = &manage<T>;
  }

  UniqueFunction(UniqueFunction&& other) noexcept { take(other); }
  UniqueFunction& operator=(UniqueFunction&& other) noexcept {
    if (this != &other) {
      reset();
      take(other);
    }
    return *this;
  }
  UniqueFunction& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }
  UniqueFunction(const UniqueFunction&) = delete;
  UniqueFunction& operator=(const UniqueFunction&) = delete;
  ~UniqueFunction() { reset(); }

  explicit operator bool() const noexcept { return call_ != nullptr; }
  friend bool operator==(const UniqueFunction& function, std::nullptr_t) noexcept { return !function; }

  R operator()(Args... args) {
    if (call_ == nullptr) std::abort();  // as calling an empty std::move_only_function: a bug of the caller
    return call_(storage_, std::forward<Args>(args)...);
  }

  friend void swap(UniqueFunction& a, UniqueFunction& b) noexcept { std::swap(a, b); }

 private:
  // Room for a lambda capturing two references, or one owned pointer and one more.
  union Storage {
    void* pointer;
    alignas(std::max_align_t) std::byte bytes[2 * sizeof(void*)];
  };

  template <typename T>
  static constexpr bool kept_in_place = sizeof(T) <= sizeof(Storage) && alignof(T) <= alignof(Storage) &&
                                        std::is_nothrow_move_constructible_v<T>;

  template <typename T>
  static T& target(Storage& storage) noexcept {
    if constexpr (kept_in_place<T>) {
      return *std::launder(reinterpret_cast<T*>(storage.bytes));
    } else {
      return *static_cast<T*>(storage.pointer);
    }
  }

  template <typename T>
  static R call(Storage& storage, Args&&... args) {
    if constexpr (std::is_void_v<R>) {
      target<T>(storage)(std::forward<Args>(args)...);
    } else {
      return target<T>(storage)(std::forward<Args>(args)...);
    }
  }

  // Moves the callable from `from` into `to`, or destroys it when `to` is null.
  template <typename T>
  static void manage(Storage& from, Storage* to) noexcept {
    if constexpr (kept_in_place<T>) {
      T& callable = target<T>(from);
      if (to != nullptr) ::new (static_cast<void*>(to->bytes)) T(std::move(callable));
      callable.~T();
    } else if (to != nullptr) {
      to->pointer = from.pointer;
    } else {
      const std::unique_ptr<T> owned(static_cast<T*>(from.pointer));
    }
  }

  void take(UniqueFunction& other) noexcept {
    if (other.call_ == nullptr) return;
    other.manage_(other.storage_, &storage_);
    call_ = std::exchange(other.call_, nullptr);
    manage_ = std::exchange(other.manage_, nullptr);
  }

  void reset() noexcept {
    if (call_ == nullptr) return;
    manage_(storage_, nullptr);
    call_ = nullptr;
    manage_ = nullptr;
  }

  Storage storage_{};
  R (*call_)(Storage&, Args&&...) = nullptr;
  void (*manage_)(Storage&, Storage*) noexcept = nullptr;
};

}  // namespace xstd
