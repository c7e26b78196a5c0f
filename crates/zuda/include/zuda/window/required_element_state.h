#pragma once

// with_required_element_state: the element state of an element that cannot
// work without one (an animation's start, a scroll position, a popover's
// anchor, a list's measurements, a drag handle's grip). Such an element type
// always answers an id, so the phase machine hands it a UniqueElementId, and
// names the stop for the case where it gets none anyway:
//
//   class ScrollableElement {
//    public:
//     static constexpr std::string_view missing_id_message =
//         "unique_element_id should be provided for scrollable element";
//     LayoutRequest<State> request_layout(const UniqueElementId* id, Window& window, App& app) {
//       return window::with_required_element_state<ScrollState, ScrollableElement>(
//           id, window, [&](std::optional<ScrollState> previous, Window& window) { ...; return {request, state}; });
//     }
//   };
//
// Without the id the program stops with E's message; with it, `f` runs
// inside Window::with_element_state<S> under that id (its rules hold: the
// state kept from the last frame that asked, none the first time or under a
// new id, and what `f` returns kept for the next frame).

#include <concepts>
#include <string_view>
#include <utility>

#include "xlog/fatal.h"
#include "xlog/location.h"
#include "zuda/element/unique_element_id.h"
#include "zuda/window/window.h"

namespace zuda::window {

// An element type that names the stop for a missing id.
template <typename E>
concept RequiresElementId = requires {
  { E::missing_id_message } -> std::convertible_to<std::string_view>;
};

// Runs `f(std::optional<S> previous, Window&) -> std::pair<R, S>` in the
// element state of `id`; returns the R.
template <typename S, RequiresElementId E, typename F>
auto with_required_element_state(const element::UniqueElementId* id, Window& window, F&& f,
                                 xlog::Location caller = xlog::Location::current()) {
  if (id == nullptr) xlog::fatal(E::missing_id_message, caller);
  return window.with_element_state<S>(*id, std::forward<F>(f));
}

}  // namespace zuda::window
