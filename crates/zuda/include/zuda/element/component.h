#pragma once

// Component<C>: the element a component value becomes. The component is
// rendered when it is laid out, exactly once, and adds no layout node of its
// own: its layout node is that of what it rendered.
//
// Its phases run under the id Name(<readable name of C>) on the window's
// element-id stack, so every element it renders has C's type path in its
// UniqueElementId. C names itself (static type_name); the wrapper pushes no
// id of its own and prepaint gives it one dispatch node with nothing on it. Two components of one type side by side under the same
// ids give equal ids to their equal children; nothing checks for this.

#include <concepts>
#include <optional>
#include <utility>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "xlog/fatal.h"
#include "xstd/shared_string.h"
#include "xstd/type_id.h"
#include "zuda/element/any_element.h"
#include "zuda/element/element.h"
#include "zuda/element/into_element.h"
#include "zuda/element/render.h"
#include "zuda/element/window_seam.h"
#include "zuda/Forward.h"

namespace zuda::element {

template <typename C>
class Component {
  static_assert(RenderComponent<C>);
  // An AnyView renders as a component would, but it becomes an
  // AnyViewElement; a file that does not see that conversion lands here.
  static_assert(!std::same_as<C, AnyView>,
                "an AnyView becomes an element in zuda/element/any_view_element.h: include it");
  static_assert(std::same_as<C, AnyView> || xstd::DeclaresTypeName<C>,
                "a component type declares its readable name: static type_name");

 public:
  using RequestLayoutState = AnyElement;  // what the component rendered
  using PrepaintState = NoState;

  explicit Component(C component) noexcept(std::is_nothrow_move_constructible_v<C>)
      : component_(std::in_place, std::move(component)) {}

  // The component until it is rendered.
  const C* component() const noexcept { return component_ ? &*component_ : nullptr; }

  std::optional<ElementId> element_id() const { return std::nullopt; }

  LayoutRequest<AnyElement> request_layout(const UniqueElementId*, window::Window& window, app::App& app) {
    return window::element_id_stack(window).with_id(type_id(), [&] {
      if (!component_) xlog::fatal("the component was already rendered");
      C component = std::move(*component_);
      component_.reset();
      AnyElement rendered = into_any_element(std::move(component).render(window, app));
      const layout::LayoutId layout_id = rendered.request_layout(window, app);
      return LayoutRequest<AnyElement>{layout_id, std::move(rendered)};
    });
  }

  NoState prepaint(const UniqueElementId*, const geometry::Bounds<geometry::Pixels>&, AnyElement& rendered,
                   window::Window& window, app::App& app) {
    // The focus handle the subtree may report is of no use to the component.
    window::element_id_stack(window).with_id(type_id(), [&] { rendered.prepaint(window, app); });
    return {};
  }

  void paint(const UniqueElementId*, const geometry::Bounds<geometry::Pixels>&, AnyElement& rendered, NoState&,
             window::Window& window, app::App& app) {
    window::element_id_stack(window).with_id(type_id(), [&] { rendered.paint(window, app); });
  }

 private:
  static ElementId type_id() { return ElementId(xstd::SharedString::from_static(xstd::type_name<C>())); }

  std::optional<C> component_;
};

template <typename C>
  requires(RenderComponent<C> && !Element<C>)
struct IntoElementFor<C> {
  static Component<C> into_element(C&& component) { return Component<C>(std::move(component)); }
};

}  // namespace zuda::element
