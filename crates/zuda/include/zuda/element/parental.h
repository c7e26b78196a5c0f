#pragma once

// Parental<Self>: the child builders of every element that holds other
// elements. An implementor derives from Parental<itself> and provides one
// operation, `extend`, which appends a sequence of AnyElements where its
// children live (usually with append_children):
//
//   class Div : public Parental<Div>, public util::FluentBuilder<Div> {
//    public:
//     template <typename Children>
//     void extend(Children&& children) { append_children(children_, std::forward<Children>(children)); }
//    private:
//     ChildList children_;
//   };
//
//   Div row = Div().child("Name").child(std::move(icon)).children(std::move(rows));
//
// Any IntoElement value is a child: a string (a literal stays static text),
// a SharedString, an element, a component, a view handle, an AnyElement.
// Children keep the order they were given in, which is the order of layout
// and paint.
//
// - child / child_ convert one child and always make a new arena entry, also
//   for an AnyElement (which then becomes the element of an entry that
//   forwards to it). child takes and returns the parent by value; child_ is
//   the in-place twin for a parent reached by reference.
// - children converts and appends the items of any sequence one at a time,
//   without an intermediate list; an AnyElement item is appended as it is.
//   An rvalue container is consumed (its items are moved); a view or an
//   lvalue container yields its items as they are (copied when lvalues).
//   An optional counts as a sequence of zero or one item.

#include <concepts>
#include <cstddef>
#include <optional>
#include <ranges>
#include <span>
#include <type_traits>
#include <utility>

#include "xlog/location.h"
#include "xstd/shared_string.h"
#include "zuda/element/any_element.h"
#include "zuda/element/component.h"
#include "zuda/element/into_element.h"
#include "zuda/element/text.h"
#include "zuda/element/view.h"
#include "zuda/util/small_vec.h"

namespace zuda::element {

// The children of an element; two fit inside the parent.
using ChildList = util::SmallVec<AnyElement, 2>;

// A sequence of AnyElements, as `extend` receives it.
template <typename R>
concept ChildSequence =
    std::ranges::input_range<R> && std::same_as<std::ranges::range_value_t<R>, AnyElement>;

// Appends every child of `children` to `list`, in order, moving them out.
template <ChildSequence Children>
void append_children(ChildList& list, Children&& children) {
  for (auto&& child : children) list.push_back(std::move(child));
}

namespace detail {

// Whether `children` consumes the items of a sequence of type R: it does for
// an rvalue container, not for a view or an lvalue.
template <typename R>
inline constexpr bool consumes_items =
    !std::is_lvalue_reference_v<R> && !std::ranges::view<std::remove_cvref_t<R>>;

// How one item of R reaches the conversion.
template <typename R>
using ChildItem = std::conditional_t<consumes_items<R>,
                                     std::remove_reference_t<std::ranges::range_reference_t<R>>&&,
                                     std::ranges::range_reference_t<R>>;

template <bool Consume>
struct ToAnyElement {
  template <typename Item>
  AnyElement operator()(Item&& item) const {
    if constexpr (Consume) {
      return into_any_element(std::move(item));
    } else {
      return into_any_element(std::forward<Item>(item));
    }
  }
};

}  // namespace detail

template <typename Self>
class Parental {
 public:
  template <IntoElement Child>
  Self child(Child&& child, xlog::Location caller = xlog::Location::current()) && {
    append_entry(AnyElement::make(into_element(std::forward<Child>(child)), caller));
    return std::move(self());
  }
  // Text; a literal stays static.
  Self child(xstd::SharedString text, xlog::Location caller = xlog::Location::current()) && {
    append_entry(AnyElement::make(Text(std::move(text)), caller));
    return std::move(self());
  }

  template <IntoElement Child>
  Self& child_(Child&& child, xlog::Location caller = xlog::Location::current()) {
    append_entry(AnyElement::make(into_element(std::forward<Child>(child)), caller));
    return self();
  }
  Self& child_(xstd::SharedString text, xlog::Location caller = xlog::Location::current()) {
    append_entry(AnyElement::make(Text(std::move(text)), caller));
    return self();
  }

  template <std::ranges::input_range Children>
    requires IntoElement<detail::ChildItem<Children>>
  Self children(Children&& items) && {
    self().extend(std::views::transform(std::forward<Children>(items),
                                        detail::ToAnyElement<detail::consumes_items<Children>>{}));
    return std::move(self());
  }
  template <IntoElement Child>
  Self children(std::optional<Child> child) && {
    if (child) {
      append_entry(into_any_element(std::move(*child)));
    } else {
      self().extend(std::span<AnyElement>());
    }
    return std::move(self());
  }

 private:
  Self& self() noexcept {
    static_assert(std::derived_from<Self, Parental>, "Self must derive from Parental<Self>");
    return static_cast<Self&>(*this);
  }

  void append_entry(AnyElement entry) {
    AnyElement one[] = {std::move(entry)};
    self().extend(one);
  }
};

}  // namespace zuda::element
