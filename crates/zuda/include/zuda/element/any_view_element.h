#pragma once

// AnyViewElement: a view whose type is erased (element::AnyView) standing in
// an element tree: the window's root view, the content views it hosts, and
// the views drawn over them (a tooltip, a dragged value, a prompt). Its id
// is View(entity id), and every phase runs with the view as the current
// view; prepaint records the view on its dispatch node.
//
// An uncached view renders in every frame: laying it out renders it inside
// an update of its entity, and prepaint and paint go to what it rendered.
//
// A cached view (AnyView::cached) stands in the layout as one leaf of its
// style and renders at prepaint, and only when it must. It keeps, as its
// element state, the key it last rendered under (its bounds, the content
// mask and the text style in force), the entities that rendering read first
// and where its prepaint and paint output lie in that frame. While the key
// is equal, its entity was not notified and the window is not refreshing,
// it replays that output instead (Window::reuse_prepaint, reuse_paint) and
// reports the same entities read. Otherwise it renders, lays out as a root
// at its bounds and prepaints with the window's refreshing flag on, so every
// cached view inside it renders again too.

#include <optional>
#include <utility>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "zuda/element/any_element.h"
#include "zuda/element/element.h"
#include "zuda/element/into_element.h"
#include "zuda/element/any_view.h"

namespace zuda::element {

class AnyViewElement {
 public:
  // What the view rendered this frame: at request layout (uncached) or at
  // prepaint (cached, when it could not replay).
  using RequestLayoutState = std::optional<AnyElement>;
  using PrepaintState = std::optional<AnyElement>;

  explicit AnyViewElement(element::AnyView view) noexcept : view_(std::move(view)) {}

  const element::AnyView& view() const noexcept { return view_; }

  std::optional<ElementId> element_id() const { return ElementId(view_.entity_id()); }
  LayoutRequest<RequestLayoutState> request_layout(const UniqueElementId* id, window::Window& window, app::App& app);
  PrepaintState prepaint(const UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
                         RequestLayoutState& rendered, window::Window& window, app::App& app);
  void paint(const UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds, RequestLayoutState& rendered,
             PrepaintState& rendered_at_prepaint, window::Window& window, app::App& app);

 private:
  element::AnyView view_;
};

template <>
struct IntoElementFor<element::AnyView> {
  static AnyViewElement into_element(element::AnyView&& view) noexcept { return AnyViewElement(std::move(view)); }
};

}  // namespace zuda::element
