#pragma once

// What the phases of interactive elements share: the scope each phase
// runs in (the element's ElementState taken from the window for the body
// and handed back after it, a fresh one on the id's first frame, none
// without an id), and the small forms they log and push (phase_forms.h).

#include <optional>
#include <type_traits>
#include <utility>

#include "phase_forms.h"
#include "zuda/components/interactivity.h"
#include "zuda/window/window.h"

namespace zuda::components::detail {

// Runs `body(ElementState* state, Window&)`, which returns a value, and
// returns it.
template <typename F>
auto with_interactive_state(const element::UniqueElementId* id, window::Window& window, F&& body) {
  using R = std::invoke_result_t<F&, ElementState*, window::Window&>;
  return window.with_optional_element_state<ElementState>(
      id, [&](std::optional<std::optional<ElementState>> slot, window::Window& window) {
        std::optional<ElementState> state;
        if (slot) state = slot->has_value() ? std::move(**slot) : ElementState{};
        R result = body(state ? &*state : nullptr, window);
        return std::pair<R, std::optional<ElementState>>(std::move(result), std::move(state));
      });
}

}  // namespace zuda::components::detail
