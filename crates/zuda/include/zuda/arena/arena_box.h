#pragma once

// ArenaBox<T>: the checked handle to one value held by an Arena.
//
// A box owns nothing but its share of its generation's validity flag:
// destroying a box never touches the value, which lives until the arena's
// next clear. Every access validates the flag first; an access after that
// clear prints the call stack to standard output and stops the program, so a
// handle kept past its frame is caught where it is used.
//
// T may be the value's own type or a view of it: `map` turns a box into a box
// of something reached through the value, typically the same value seen
// through an abstract interface, so a type-erased box is an ArenaBox of the
// interface and its calls go through the interface's virtual table.
//
// Boxes move and do not copy; a moved-from box is inert, and using it stops
// the program as well. Like the arena, boxes never cross threads.

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

#include "xlog/location.h"
#include "zuda/arena/validity_flag.h"

namespace zuda::arena {

class Arena;

namespace detail {
// Prints the stack and stops; `moved_from` tells an inert box from a stale one.
[[noreturn]] void stop_invalid_access(bool moved_from, xlog::Location caller);
}  // namespace detail

template <typename T>
class ArenaBox {
 public:
  ArenaBox(ArenaBox&&) noexcept = default;
  ArenaBox& operator=(ArenaBox&&) noexcept = default;
  ArenaBox(const ArenaBox&) = delete;
  ArenaBox& operator=(const ArenaBox&) = delete;
  ~ArenaBox() = default;

  // Shared access.
  const T& get(xlog::Location caller = xlog::Location::current()) const {
    validate(caller);
    return *ptr_;
  }
  // Exclusive access.
  T& get(xlog::Location caller = xlog::Location::current()) {
    validate(caller);
    return *ptr_;
  }

  // Consumes the box and returns a box of the reference `f` returns when given
  // exclusive access to the value (validated once), sharing this box's flag:
  //   ArenaBox<Shape> shape = std::move(square).map([](Square& s) -> Shape& { return s; });
  template <typename F>
    requires std::invocable<F, T&> && std::is_lvalue_reference_v<std::invoke_result_t<F, T&>>
  auto map(F&& f, xlog::Location caller = xlog::Location::current()) && {
    using View = std::remove_reference_t<std::invoke_result_t<F, T&>>;
    View& view = std::invoke(std::forward<F>(f), get(caller));
    return ArenaBox<View>(std::move(valid_), &view);
  }

  // Returns when the box's generation is still alive; otherwise prints the
  // call stack and stops the program, reporting `caller`.
  void validate(xlog::Location caller = xlog::Location::current()) const {
    if (!valid_.is_set()) [[unlikely]] {
      detail::stop_invalid_access(valid_.is_empty(), caller);
    }
  }

 private:
  friend class Arena;
  template <typename>
  friend class ArenaBox;

  ArenaBox(ValidityFlag valid, T* ptr) noexcept : valid_(std::move(valid)), ptr_(ptr) {}

  ValidityFlag valid_;
  T* ptr_;
};

}  // namespace zuda::arena
