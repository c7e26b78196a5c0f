#pragma once

// ResizableHandle: the invisible strip over the leading edge of every panel
// of a resizable group but the first, by which the user drags the boundary
// before that panel. It is 1 px across the axis with 4 px of padding on both
// sides (9 px to grab, centred on the boundary), runs the panel's full
// length, shows the resize cursor of its axis, hides what lies below it from
// the pointer and belongs to the hover group "ResizableHandle". It draws
// nothing itself.
//
// A press moved past the framework's drag threshold starts a drag of a
// ResizableDrag; the drag-start callback (the panel's) tells the group which
// boundary moves. The handle keeps a pressed flag in its element state: a
// left press over it sets it, a release anywhere clears it.
//
// Phases: request_layout builds the strip (a box with the handle's id) in the
// handle's element state and lays it out; prepaint and paint pass it on,
// and paint then registers the two listeners of the pressed flag.

#include <memory>
#include <optional>
#include <string_view>

#include "geometry/axis.h"
#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "xstd/unique_function.h"
#include "zuda/element/any_element.h"
#include "zuda/element/element.h"
#include "zuda/element/element_id.h"
#include "zuda/element/empty.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/util/shared_cell.h"

namespace headless::resizable {

// The value dragged while a boundary moves, and the view shown for it (a view
// that draws nothing).
struct ResizableDrag {
  static constexpr std::string_view type_name = "headless::components::resizable::resizable_drag::ResizableDrag";

  zuda::element::Empty render(zuda::window::Window&, zuda::entity::Context<ResizableDrag>&) const { return {}; }
};

// What a handle keeps from one frame to the next.
struct ResizableHandleState {
  static constexpr std::string_view type_name =
      "headless::components::resizable::resizable_handle::resizable_handle::ResizableHandleState";

  zuda::util::SharedCell<bool> pressed = zuda::util::make_shared_cell<bool>(false);
};

class ResizableHandle {
 public:
  static constexpr std::string_view missing_id_message = "called `Option::unwrap()` on a `None` value";

  // Called by the framework when a drag of the handle starts; returns the
  // drag's view.
  using DragStart = std::shared_ptr<xstd::UniqueFunction<zuda::entity::Entity<ResizableDrag>(
      const ResizableDrag& value, geometry::Point<geometry::Pixels> cursor_offset, zuda::window::Window& window,
      zuda::app::App& app)>>;

  struct RequestLayoutState {
    zuda::element::AnyElement strip;
    zuda::util::SharedCell<bool> pressed;
  };
  using PrepaintState = zuda::element::NoState;

  // Without `on_drag_start` the handle cannot be dragged.
  ResizableHandle(zuda::element::ElementId id, geometry::Axis axis, DragStart on_drag_start = nullptr)
      : id_(std::move(id)), axis_(axis), on_drag_start_(std::move(on_drag_start)) {}

  std::optional<zuda::element::ElementId> element_id() const { return id_; }
  zuda::element::LayoutRequest<RequestLayoutState> request_layout(const zuda::element::UniqueElementId* id,
                                                                  zuda::window::Window& window, zuda::app::App& app);
  zuda::element::NoState prepaint(const zuda::element::UniqueElementId* id,
                                  const geometry::Bounds<geometry::Pixels>& bounds, RequestLayoutState& frame,
                                  zuda::window::Window& window, zuda::app::App& app);
  void paint(const zuda::element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
             RequestLayoutState& frame, zuda::element::NoState&, zuda::window::Window& window, zuda::app::App& app);

 private:
  zuda::element::ElementId id_;
  geometry::Axis axis_;
  DragStart on_drag_start_;
};

}  // namespace headless::resizable
