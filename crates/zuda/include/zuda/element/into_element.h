#pragma once

// IntoElement: everything that can stand where an element is expected.
//
// Element types are their own elements. Other values turn into one through a
// specialisation of IntoElementFor, kept beside the element they become:
//   strings and SharedString  -> Text             (text.h)
//   component values          -> Component<C>     (component.h)
//   view handles Entity<V>    -> ViewElement<V>   (view.h)
//
//   template <> struct IntoElementFor<Icon> {
//     static Svg into_element(Icon&& icon);
//   };
//
// into_element consumes the value (an lvalue is copied first) and returns the
// element; into_any_element also places it in the frame arena, except that an
// AnyElement is returned as it is.
//
// Code that converts views or components includes view.h or component.h (or
// parental.h, which brings every conversion), so that each specialisation is
// seen wherever the conversion is asked for.

#include <concepts>
#include <type_traits>
#include <utility>

#include "xlog/location.h"
#include "zuda/element/any_element.h"
#include "zuda/element/element.h"

namespace zuda::element {

// Specialise with `static SomeElement into_element(T&& value)`.
template <typename T>
struct IntoElementFor {};

template <Element E>
struct IntoElementFor<E> {
  static E into_element(E&& element) noexcept(std::is_nothrow_move_constructible_v<E>) { return std::move(element); }
};

template <typename T>
concept IntoElement =
    std::constructible_from<std::remove_cvref_t<T>, T> && requires(std::remove_cvref_t<T>&& value) {
      { IntoElementFor<std::remove_cvref_t<T>>::into_element(std::move(value)) } -> Element;
    };

template <IntoElement T>
auto into_element(T&& value) {
  using Value = std::remove_cvref_t<T>;
  if constexpr (std::is_lvalue_reference_v<T> || std::is_const_v<std::remove_reference_t<T>>) {
    Value copy(std::forward<T>(value));
    return IntoElementFor<Value>::into_element(std::move(copy));
  } else {
    return IntoElementFor<Value>::into_element(std::move(value));
  }
}

template <IntoElement T>
AnyElement into_any_element(T&& value, xlog::Location caller = xlog::Location::current()) {
  if constexpr (std::same_as<std::remove_cvref_t<T>, AnyElement>) {
    return std::move(value);
  } else {
    return AnyElement::make(into_element(std::forward<T>(value)), caller);
  }
}

}  // namespace zuda::element
