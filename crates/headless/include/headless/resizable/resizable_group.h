#pragma once

// ResizableGroup: a row (or column) of panels whose boundaries the user
// drags. Dragging a boundary resizes the panel before it and pushes the
// difference onto its neighbours, within their minimums. The group lives in
// an entity of its own; its owner keeps that entity, adds the panels in its
// own render and places the entity in its tree:
//
//   group.update(cx, [&](ResizableGroup& group, Context<ResizableGroup>&) {
//     group.child_(resizable().set_initial_size(px(260)).child(sidebar));
//     group.child_(resizable().child(content));
//   });
//   return div().child(group);
//
// and subscribes to its ResizableEvent to learn the size a drag left.
//
// Sizes. Until a panel has been laid out it takes its own size (a panel with
// an initial size neither grows nor shrinks, one without grows and shrinks
// to fill). Every frame each panel records its laid-out extent, bounds and
// limits in the group's panel records; from then on the recorded size is
// its flex basis. Clearing the records and sizes together makes the panels
// take their own sizes again.
//
// A drag. The drag start on a handle names the panel being resized; the
// group's element (ResizableGroupElement, painted last) then listens to the
// window's pointer while the group is painted in that state: a move with
// the left button resizes the panel to the pointer (resize_panels), a
// release, or a move without the button (the release went where the group
// could not see it), ends the drag (resize_completed) and emits one
// ResizableEvent.
//
// Ownership: the group holds its own entity weakly, and so do its panels,
// handles, element and listeners: dropping the owner's handle releases the
// group. A panel or element whose group is gone draws nothing.
//
// Main thread only.

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "geometry/axis.h"
#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "headless/resizable/resizable.h"
#include "headless/resizable/resizable_event.h"
#include "xlog/xlog.h"
#include "xstd/default_option.h"
#include "xstd/shared_string.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/element/element.h"
#include "zuda/element/element_id.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/event/event_emitter.h"
#include "zuda/style/style.h"
#include "zuda/style/styled.h"

namespace headless::resizable {

// What the group knows of one panel, as last laid out or resized.
struct ResizablePanelRecord {
  std::optional<geometry::Pixels> size;  // its extent along the axis
  geometry::Pixels min{};
  geometry::Pixels max{};
  geometry::Bounds<geometry::Pixels> bounds{};  // window coordinates

  friend bool operator==(const ResizablePanelRecord&, const ResizablePanelRecord&) = default;
};

// The panel records and the stored sizes always have one entry each per
// panel: they grow together (grow_panel_records) and are only cleared
// together.
struct ResizableGroupState {
  // The panel whose trailing boundary is being dragged.
  std::optional<std::size_t> resizing_ix;
  zuda::style::StyleRefinement style;
  std::vector<ResizablePanelRecord> panels;
  std::vector<geometry::Pixels> sizes;
  // The panels added since the last render.
  xstd::DefaultOption<std::vector<Resizable>> children;
  zuda::element::ElementId element_id;
  // The group's laid-out bounds in the last frame.
  geometry::Bounds<geometry::Pixels> bounds{};
  geometry::Axis axis = geometry::Axis::Horizontal;
};

// Appends empty panel records, with stored sizes of 120 px, until there are
// `count`.
void grow_panel_records(ResizableGroupState& state, std::size_t count);

// Resizes panel `ix` to `size` along the axis: the stored sizes are first
// refreshed from the records' bounds; a change of size then grows the panel
// by taking from the panels after it (in order, each down to its minimum),
// or shrinks it by giving panel ix + 1 what it lost and, past its minimum,
// taking from the panels before it (given to no one); what the sizes exceed
// the group by is finally taken back from the panel (down to its minimum).
// The last panel is never resized. True when the sizes were set (the
// group then redraws).
bool resize_panels(ResizableGroupState& state, std::size_t ix, geometry::Pixels size);

inline constexpr std::string_view kResizableGroupLikeTarget =
    "headless::components::resizable::resizable_group::resizable_group_like";

// The operations of everything that holds a group's state; Self gives
// `ResizableGroupState& state_mut()` and emits ResizableEvent.
template <typename Self>
class ResizableGroupLike {
 public:
  // Adds a panel for the next render; stops the program with "deref mut,
  // backtrace=" while the children are taken.
  Self& child_(Resizable panel) {
    state().children->push_back(std::move(panel));
    return self();
  }

  void compute_count(std::size_t count) { grow_panel_records(state(), count); }

  // A move of the drag: resize_panels, notifying when sizes were set.
  void resize(std::size_t ix, geometry::Pixels size, zuda::entity::Context<Self>& cx) {
    if (resize_panels(state(), ix, size)) cx.notify();
  }

  // Ends the drag under way, emitting its one ResizableEvent.
  void resize_completed(zuda::entity::Context<Self>& cx) {
    const std::optional<std::size_t> ix = std::exchange(state().resizing_ix, std::nullopt);
    if (!ix || *ix >= state().sizes.size()) return;
    const geometry::Pixels size = state().sizes[*ix];
    XLOG_DEBUG_T(kResizableGroupLikeTarget, "resize_completed, resizing_ix={}, size={:?}", *ix, size);
    cx.emit(ResizableEvent::resize_completed(*ix, size));
  }

 private:
  Self& self() { return static_cast<Self&>(*this); }
  ResizableGroupState& state() { return self().state_mut(); }
};

class ResizableGroup : public ResizableGroupLike<ResizableGroup>, public zuda::style::Styled<ResizableGroup> {
 public:
  static constexpr std::string_view type_name =
      "headless::components::resizable::resizable_group::resizable_group::ResizableGroup";
  using Events = zuda::event::Emits<ResizableEvent>;

  // Made inside the creation of its entity (App::new_entity): a horizontal
  // group with the element id `name`, no panels and the default style.
  ResizableGroup(xstd::SharedString name, zuda::entity::Context<ResizableGroup>& cx);

  ResizableGroupState& state_mut() { return state_; }
  const ResizableGroupState& state() const { return state_; }
  zuda::style::StyleRefinement& style() { return state_.style; }

  // A flex row (column) the full size of its parent, holding the panels
  // added since the last render (and taken out now), a canvas that records
  // the group's bounds, and the group's element. Stops the program with
  // "deref, backtrace=" when the children are taken.
  zuda::components::Div render(zuda::window::Window& window, zuda::entity::Context<ResizableGroup>& cx);

 private:
  ResizableGroupState state_;
  zuda::entity::WeakEntity<ResizableGroup> entity_;
};

// The last child of a group: a leaf with the default style that, while a
// boundary is being dragged, listens to the window's pointer moves and
// releases.
class ResizableGroupElement {
 public:
  using RequestLayoutState = zuda::element::NoState;
  using PrepaintState = zuda::element::NoState;

  explicit ResizableGroupElement(zuda::entity::WeakEntity<ResizableGroup> group) : group_(std::move(group)) {}

  std::optional<zuda::element::ElementId> element_id() const { return std::nullopt; }
  zuda::element::LayoutRequest<zuda::element::NoState> request_layout(const zuda::element::UniqueElementId* id,
                                                                      zuda::window::Window& window,
                                                                      zuda::app::App& app);
  zuda::element::NoState prepaint(const zuda::element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>&,
                                  zuda::element::NoState&, zuda::window::Window&, zuda::app::App&) {
    return {};
  }
  void paint(const zuda::element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
             zuda::element::NoState&, zuda::element::NoState&, zuda::window::Window& window, zuda::app::App& app);

 private:
  zuda::entity::WeakEntity<ResizableGroup> group_;
};

}  // namespace headless::resizable
