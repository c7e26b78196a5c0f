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
// A cached view (AnyView::cached) renders only when it must, and otherwise
// replays what it recorded in the last frame (Window::reuse_prepaint,
// reuse_paint), reporting the same entities read. It keeps, as its element
// state, the key it last drew under (its bounds, the content mask and the
// text style in force), the entities that rendering read first, and where
// its records lie, stamped with the frame they lie in (FrameStamp). How it is
// laid out depends on where it stands:
//   - inside another element's layout it is one leaf of its style, and it
//     renders at prepaint: laid out as a root at its bounds, then prepainted
//     there;
//   - laid out as a root (a list's item), it is a box of its style around
//     what it renders, so its content sizes it. It keeps that size with the
//     space and style it was laid out for and what the layout recorded
//     (element-state keys, line layouts); for the same space, style and text
//     style it stands as a leaf of that size and replays those records,
//     otherwise it renders then and there.
// It replays while its entity was not notified (nor a view it draws), the
// window is not refreshing, its key is the one stored and the stamp is the
// rendered frame's. A view that renders turns the window's refreshing flag
// on for everything it draws, so the cached views inside it render too,
// except when it renders only because a view inside it was notified: its
// own output is then unchanged, and the other cached views inside it replay.
// A cached view therefore renders from its own state and what it reads and
// observes; an owner that hands it anything else must notify it.
//
// Every render of a view is logged at trace level (target
// "zuda::element::any_view", "render view=<type name> id=<entity id>").

#include <optional>
#include <utility>

#include "geometry/available_space.h"
#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/size.h"
#include "zuda/element/any_element.h"
#include "zuda/element/element.h"
#include "zuda/element/into_element.h"
#include "zuda/element/any_view.h"

namespace zuda::element {

class AnyViewElement {
 public:
  // What the view rendered this frame, with the window's refreshing flag
  // that its subtree is laid out, prepainted and painted under.
  struct Rendered {
    AnyElement element;
    bool refreshing = false;
  };
  // Uncached: rendered at request layout. Cached: rendered when laid out as
  // a root, unless that layout was replayed.
  using RequestLayoutState = std::optional<Rendered>;
  // Cached: rendered at prepaint, when it could replay neither its layout's
  // render nor its output.
  using PrepaintState = std::optional<Rendered>;

  explicit AnyViewElement(element::AnyView view) noexcept : view_(std::move(view)) {}

  const element::AnyView& view() const noexcept { return view_; }

  std::optional<ElementId> element_id() const { return ElementId(view_.entity_id()); }
  LayoutRequest<RequestLayoutState> request_layout(const UniqueElementId* id, window::Window& window, app::App& app);
  LayoutRequest<RequestLayoutState> layout_as_root(const UniqueElementId* id,
                                                   geometry::Size<geometry::AvailableSpace> available_space,
                                                   window::Window& window, app::App& app);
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
