#pragma once

// AnyRef and AnyMut: borrowed references to a value of any type that know
// the value's type, the non-owning counterparts of AnyBox. Type-erased code
// hands them out (an element behind an AnyElement, an event on its way to
// its listeners) and the receiver tests for the type it expects:
//
//   if (const Icon* icon = child.inner_element().downcast<Icon>()) { ... }
//
// A reference is valid only as long as the value it names; never keep one.

#include "xstd/type_id.h"

namespace zuda::util {

class AnyRef {
 public:
  template <typename T>
  static AnyRef to(const T& value) noexcept {
    return AnyRef(xstd::TypeId::of<T>(), &value);
  }

  xstd::TypeId type_id() const noexcept { return type_; }

  template <typename T>
  bool is() const noexcept {
    return type_ == xstd::TypeId::of<T>();
  }

  // The value when it is a T, else null.
  template <typename T>
  const T* downcast() const noexcept {
    return is<T>() ? static_cast<const T*>(value_) : nullptr;
  }

 private:
  AnyRef(xstd::TypeId type, const void* value) noexcept : type_(type), value_(value) {}

  xstd::TypeId type_;
  const void* value_;
};

class AnyMut {
 public:
  template <typename T>
  static AnyMut to(T& value) noexcept {
    return AnyMut(xstd::TypeId::of<T>(), &value);
  }

  xstd::TypeId type_id() const noexcept { return type_; }

  template <typename T>
  bool is() const noexcept {
    return type_ == xstd::TypeId::of<T>();
  }

  // The value when it is a T, else null.
  template <typename T>
  T* downcast() const noexcept {
    return is<T>() ? static_cast<T*>(value_) : nullptr;
  }

 private:
  AnyMut(xstd::TypeId type, void* value) noexcept : type_(type), value_(value) {}

  xstd::TypeId type_;
  void* value_;
};

}  // namespace zuda::util
