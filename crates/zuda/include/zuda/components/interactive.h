#pragma once

// The builder interfaces through which elements and components attach
// behaviour to their Interactivity (zuda/components/interactivity.h):
//
//   Interactive<Self>          key context, hover and group-hover styles,
//                              focus, an integer id, two pointer listeners,
//                              and the way to the stateful form (stateful,
//                              stateful_then, stateful_element_then)
//   StatefulInteractive<Self>  tracked scrolling, tooltip, click listener,
//                              pressed style: only on the stateful form,
//                              element::StatefulElement<E>, which an element
//                              reaches by being given an id
//
//   div().stateful("row").on_click(open).active([](StyleRefinement s) { return std::move(s).bg(pressed); })
//
//   div().key_context("Menu").hover([](StyleRefinement s) { return std::move(s).bg(accent); })
//
// An implementor derives from the mixin with itself and provides one
// operation, `Interactivity& interactivity()`. Every builder takes the
// element by value and returns it; the builders only record, the phases
// decide when a style applies. Style builders start each call from an empty
// refinement, so a second call replaces the first whole.
//
// A component whose record lives in an xstd::DefaultOption reaches it
// through the holder, so a builder called after the component rendered (the
// state taken) stops with "deref mut, backtrace=".

#include <concepts>
#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>

#include "xlog/location.h"
#include "xlog/result_ext.h"
#include "xstd/shared_string.h"
#include "zuda/components/interactivity.h"
#include "zuda/components/scroll_handle.h"
#include "zuda/element/element_id.h"
#include "zuda/element/stateful_element.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/keymap/key_context.h"
#include "zuda/style/style.h"

namespace zuda::components {

// A function that refines an empty style: `StyleRefinement(StyleRefinement)`.
template <typename F>
concept StyleFunction = std::invocable<F, style::StyleRefinement> &&
                        std::convertible_to<std::invoke_result_t<F, style::StyleRefinement>, style::StyleRefinement>;

namespace detail {
template <StyleFunction F>
StyleBox build_style(F&& f) {
  return StyleBox(std::invoke(std::forward<F>(f), style::StyleRefinement{}));
}
}  // namespace detail

template <typename Self>
class Interactive {
 public:
  // Replaces the key context with the parsed text; text that does not
  // parse is logged at the caller and the context stays as it was.
  Self key_context(std::string_view context, xlog::Location caller = xlog::Location::current()) && {
    if (std::optional<keymap::KeyContext> parsed = xlog::log_on_error(keymap::KeyContext::parse(context), caller)) {
      record().key_context = std::move(*parsed);
    }
    return std::move(self());
  }

  template <StyleFunction F>
  Self hover(F&& f) && {
    record().hover_style = detail::build_style(std::forward<F>(f));
    return std::move(self());
  }

  template <StyleFunction F>
  Self group_hover(xstd::SharedString group, F&& f) && {
    record().group_hover_style = GroupStyle{std::move(group), detail::build_style(std::forward<F>(f))};
    return std::move(self());
  }

  // Tracks a copy of `handle`, releasing any handle tracked before.
  Self focusable(const focus::FocusHandle& handle) && {
    Interactivity& interactivity = record();
    interactivity.focusable = true;
    interactivity.focus_handle = handle;
    return std::move(self());
  }

  Self set_element_id(std::size_t id) && {
    record().element_id = element::ElementId(id);
    return std::move(self());
  }

  template <typename F>
  Self on_any_mouse_down(F&& handler) && {
    record().on_any_mouse_down(std::forward<F>(handler));
    return std::move(self());
  }

  template <typename F>
  Self on_mouse_move(F&& handler) && {
    record().on_mouse_move(std::forward<F>(handler));
    return std::move(self());
  }

  // ---- The stateful form ----
  // Gives the element `id` (replacing any) and wraps it. A name may be a
  // literal: stateful("row").
  auto stateful(element::ElementId id) && {
    record().element_id = std::move(id);
    return element::StatefulElement<Self>(std::move(self()));
  }
  auto stateful(xstd::SharedString name) && { return std::move(*this).stateful(element::ElementId(std::move(name))); }
  // `then(stateful(id))`.
  template <typename F>
  auto stateful_then(element::ElementId id, F&& then) && {
    return std::invoke(std::forward<F>(then), std::move(*this).stateful(std::move(id)));
  }
  template <typename F>
  auto stateful_then(xstd::SharedString name, F&& then) && {
    return std::move(*this).stateful_then(element::ElementId(std::move(name)), std::forward<F>(then));
  }
  // `then(the element wrapped)`, its id as it is, none included.
  template <typename F>
  auto stateful_element_then(F&& then) && {
    return std::invoke(std::forward<F>(then), element::StatefulElement<Self>(std::move(self())));
  }

 protected:
  Self& self() noexcept {
    static_assert(std::derived_from<Self, Interactive>, "Self must derive from Interactive<Self>");
    return static_cast<Self&>(*this);
  }
  Interactivity& record() { return self().interactivity(); }
};

template <typename Self>
class StatefulInteractive {
 public:
  // The element's scroll offset lives in `handle` from now on.
  Self track_scroll(const ScrollHandle& handle) && {
    record().scroll_handle = handle;
    return std::move(self());
  }

  // Replaces the tooltip: `build(Window&, App&)` gives its view.
  template <typename F>
  Self tooltip(F&& build) && {
    record().tooltip(std::forward<F>(build));
    return std::move(self());
  }

  template <typename F>
  Self on_click(F&& handler) && {
    record().on_click(std::forward<F>(handler));
    return std::move(self());
  }

  // The pressed style.
  template <StyleFunction F>
  Self active(F&& f) && {
    record().active_style = detail::build_style(std::forward<F>(f));
    return std::move(self());
  }

 private:
  Self& self() noexcept {
    static_assert(std::derived_from<Self, StatefulInteractive>, "Self must derive from StatefulInteractive<Self>");
    return static_cast<Self&>(*this);
  }
  Interactivity& record() { return self().interactivity(); }
};

// The builders of element::StatefulElement<E> for an interactive E (E
// names them as its StatefulBuilders): all of Interactive and
// StatefulInteractive, on the wrapped element's record.
template <typename Self>
class StatefulInteractiveBuilders : public Interactive<Self>, public StatefulInteractive<Self> {
 public:
  Interactivity& interactivity() { return static_cast<Self&>(*this).element().interactivity(); }
};

}  // namespace zuda::components
