#pragma once

// ArenaElement: the destroy record the arena keeps for one value it holds.
//
// A record pairs the value's address with the destroy function of the value's
// type, so the arena can destroy values of every type in one pass without
// knowing them. Records do nothing on their own: the arena calls `destroy`
// exactly once per record, when it clears.

#include <memory>
#include <type_traits>

namespace zuda::arena {

class ArenaElement {
 public:
  template <typename T>
  static ArenaElement of(T* value) noexcept {
    return ArenaElement(&destroy_in_place<T>, value);
  }

  void destroy() const { drop_(value_); }

 private:
  using DropFn = void (*)(void*);

  ArenaElement(DropFn drop, void* value) noexcept : drop_(drop), value_(value) {}

  template <typename T>
  static void destroy_in_place(void* value) noexcept(std::is_nothrow_destructible_v<T>) {
    std::destroy_at(static_cast<T*>(value));
  }

  DropFn drop_;
  void* value_;
};

}  // namespace zuda::arena
