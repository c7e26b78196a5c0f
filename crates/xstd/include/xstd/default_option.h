#pragma once

// DefaultOption<T>: a field that always holds a value, except while a builder
// has moved the value out to pass it through a consuming call and has not put
// it back yet.
//
//   Style style = item.style.take();                        // empty now
//   item.style = DefaultOption(std::move(style).padding(4));  // filled again
//
// Every access to an empty holder is a programming error: the program stops
// with the operation's name ("deref", "deref mut", "take", "replace
// default") followed by ", backtrace=" and the call stack. Copies copy the
// value with T's own copy; an empty holder copies to an empty holder.

#include <concepts>
#include <optional>
#include <utility>

#include "xlog/fatal.h"

namespace xstd {

template <std::default_initializable T>
class DefaultOption {
 public:
  // Filled with T's default, not empty.
  DefaultOption() : value_(std::in_place) {}
  explicit DefaultOption(T value) : value_(std::move(value)) {}

  bool has_value() const noexcept { return value_.has_value(); }

  const T& operator*() const { return checked("deref, backtrace="); }
  T& operator*() { return checked("deref mut, backtrace="); }
  const T* operator->() const { return &checked("deref, backtrace="); }
  T* operator->() { return &checked("deref mut, backtrace="); }

  // Moves the value out and leaves the holder empty.
  T take(xlog::Location caller = xlog::Location::current()) {
    T value = std::move(checked("take, backtrace=", caller));
    value_.reset();
    return value;
  }

  // Moves the value out and leaves a fresh default in the holder.
  T replace_default(xlog::Location caller = xlog::Location::current()) {
    return std::exchange(checked("replace default, backtrace=", caller), T{});
  }

 private:
  // xlog::fatal writes the call stack right after the message.
  T& checked(const char* stop_message, xlog::Location caller = xlog::Location::current()) {
    if (!value_) xlog::fatal(stop_message, caller);
    return *value_;
  }
  const T& checked(const char* stop_message, xlog::Location caller = xlog::Location::current()) const {
    if (!value_) xlog::fatal(stop_message, caller);
    return *value_;
  }

  std::optional<T> value_;
};

}  // namespace xstd
