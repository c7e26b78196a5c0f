#pragma once

// What the phases of interactive elements share: the scope each phase
// runs in (the element's ElementState taken from the window for the body
// and handed back after it, a fresh one on the id's first frame, none
// without an id), and the small forms they log and push.

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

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

// The debug form of an optional global id, for the phases' log lines.
inline std::string debug_id(const element::UniqueElementId* id) {
  return id ? "Some(" + id->debug_text() + ")" : std::string("None");
}

// The style's text refinement when it sets a field: what an element pushes
// on the window's text-style stack around its content.
inline std::optional<style::TextStyleRefinement> text_to_push(const style::Style& style) {
  if (const style::TextStyleRefinement* text = style.text_style()) return *text;
  return std::nullopt;
}

}  // namespace zuda::components::detail
