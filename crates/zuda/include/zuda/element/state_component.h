#pragma once

// StateComponent<Self>: the element operations of a state component, an
// element that carries its state (and with it the id a Stateful builder gave
// it) and renders that state into one element when it is laid out:
//
//   class Button : public StateComponent<Button> {
//    public:
//     Div render(window::Window& window, app::App& app);  // takes the state out
//   };
//
// - It has no id of its own: the id its state carries takes effect in the
//   element it renders, so nothing is pushed around it.
// - request_layout renders it (once: the wrapper refuses a second request)
//   and lays out what it rendered, whose layout node it shares: both get the
//   same bounds. A chain of state components rendering into one another
//   shares one node.
// - prepaint and paint forward to what it rendered. The wrapper still gives
//   the component a dispatch node of its own (with nothing on it), so each
//   level of a chain nests one node in the level above.
// - A focus handle reported by the rendered element's prepaint is dropped;
//   the focus request itself stays with the window.
// - Typed access answers Self.

#include <optional>
#include <utility>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "zuda/element/any_element.h"
#include "zuda/element/element.h"
#include "zuda/element/into_element.h"
#include "zuda/element/render.h"

namespace zuda::element {

template <typename Self>
class StateComponent {
 public:
  using RequestLayoutState = AnyElement;  // what the component rendered
  using PrepaintState = NoState;

  std::optional<ElementId> element_id() const { return std::nullopt; }

  LayoutRequest<AnyElement> request_layout(const UniqueElementId*, window::Window& window, app::App& app) {
    static_assert(RenderStateComponent<Self>, "a state component renders: render(Window&, App&)");
    AnyElement rendered = into_any_element(static_cast<Self&>(*this).render(window, app));
    const layout::LayoutId layout_id = rendered.request_layout(window, app);
    return {layout_id, std::move(rendered)};
  }

  NoState prepaint(const UniqueElementId*, const geometry::Bounds<geometry::Pixels>&, AnyElement& rendered,
                   window::Window& window, app::App& app) {
    rendered.prepaint(window, app);
    return {};
  }

  void paint(const UniqueElementId*, const geometry::Bounds<geometry::Pixels>&, AnyElement& rendered, NoState&,
             window::Window& window, app::App& app) {
    rendered.paint(window, app);
  }

 protected:
  StateComponent() = default;
};

}  // namespace zuda::element
