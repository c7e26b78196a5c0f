#pragma once

// Badge<T>: a passkey. A constructor or function that takes a Badge<T> is
// public in form but callable only by T, the one class that can make a badge:
//
//   class Window {
//    public:
//     Window(xstd::Badge<Window>, ...);   // for Window::create only
//   };
//
// Unlike a private constructor with a friend, the callee sees nothing of the
// caller's private members, and make_unique or make_shared can still forward
// the badge.

namespace xstd {

template <typename T>
class Badge {
 public:
  Badge(const Badge&) = default;
  Badge& operator=(const Badge&) = default;

 private:
  friend T;
  constexpr Badge() = default;
};

}  // namespace xstd
