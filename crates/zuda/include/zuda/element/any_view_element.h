#pragma once

// AnyViewElement: a view whose type is erased (entity::AnyView) standing in
// an element tree: the window's root view, and the views it draws over it
// (a tooltip, a dragged value, a prompt). It behaves as ViewElement<V> does
// (view.h): its id is View(entity id); laying it out renders the view once,
// inside an update of its entity, and the later phases use what it
// rendered; each phase runs with the view as the current view, and prepaint
// records the view on its dispatch node.

#include <optional>
#include <utility>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "zuda/element/any_element.h"
#include "zuda/element/element.h"
#include "zuda/element/into_element.h"
#include "zuda/entity/any_view.h"

namespace zuda::element {

class AnyViewElement {
 public:
  using RequestLayoutState = AnyElement;  // what the view rendered this frame
  using PrepaintState = NoState;

  explicit AnyViewElement(entity::AnyView view) noexcept : view_(std::move(view)) {}

  const entity::AnyView& view() const noexcept { return view_; }

  std::optional<ElementId> element_id() const { return ElementId(view_.entity_id()); }
  LayoutRequest<AnyElement> request_layout(const UniqueElementId*, window::Window& window, app::App& app);
  NoState prepaint(const UniqueElementId*, const geometry::Bounds<geometry::Pixels>&, AnyElement& rendered,
                   window::Window& window, app::App& app);
  void paint(const UniqueElementId*, const geometry::Bounds<geometry::Pixels>&, AnyElement& rendered, NoState&,
             window::Window& window, app::App& app);

 private:
  entity::AnyView view_;
};

template <>
struct IntoElementFor<entity::AnyView> {
  static AnyViewElement into_element(entity::AnyView&& view) noexcept { return AnyViewElement(std::move(view)); }
};

}  // namespace zuda::element
