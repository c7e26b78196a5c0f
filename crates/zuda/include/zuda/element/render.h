#pragma once

// Render, RenderComponent and RenderStateComponent: the ways state becomes
// an element tree.
//
// - Render is implemented by view state held in an entity. Each frame that
//   lays the view out calls it once, inside an update of the entity:
//
//     struct Sidebar {
//       Div render(window::Window& window, Context<Sidebar>& cx);
//     };
//
//   A handle Entity<Sidebar> then stands wherever an element may (view.h).
// - RenderComponent is implemented by one-shot component values, consumed
//   when they are laid out (component.h):
//
//     struct Badge {
//       Div render(window::Window& window, app::App& app) &&;
//     };
//
// - RenderStateComponent is implemented by elements that carry their state
//   (StateComponent<Self>, state_component.h): render takes the state out of
//   the element, once, when it is laid out:
//
//     class Button : public StateComponent<Button> {
//      public:
//       Div render(window::Window& window, app::App& app);
//     };
//
// All return anything IntoElement.

#include <concepts>

#include "zuda/element/element.h"
#include "zuda/element/into_element.h"
#include "zuda/element/text.h"
#include "zuda/Forward.h"

namespace zuda::element {

template <typename V>
concept Render = requires(V& view, window::Window& window, entity::Context<V>& cx) {
  { view.render(window, cx) } -> IntoElement;
};

template <typename C>
concept RenderComponent =
    std::move_constructible<C> && requires(C&& component, window::Window& window, app::App& app) {
      { std::move(component).render(window, app) } -> IntoElement;
    };

template <typename S>
concept RenderStateComponent = requires(S& component, window::Window& window, app::App& app) {
  { component.render(window, app) } -> IntoElement;
};

}  // namespace zuda::element
