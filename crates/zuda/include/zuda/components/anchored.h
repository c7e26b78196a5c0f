#pragma once

// Anchored: places its children as one floating block whose anchor corner
// sits at an anchor point, and keeps the block inside the window. Menus,
// selects and tooltips float this way.
//
// The element is an absolutely positioned flex box around its children. At
// prepaint it measures the block (the union of the children's laid-out
// bounds), puts its anchor corner at the anchor point (the position, else
// the element's own origin, plus the offset), and fits it to the window:
//   SwitchAnchor      flips to the mirrored corner, first horizontally, then
//                     vertically, when the flipped block fits and this one
//                     does not; then snaps as below;
//   SnapToWindow      pushes the block back inside the window: left when it
//                     passes the right edge, up when it passes the bottom,
//                     then right or down when it passes the left or top edge,
//                     so a block larger than the window ends at the left/top;
//   SnapToWindowWithMargin keeps its margin from each edge while snapping.
// Snapping also keeps the window's client inset (set by the window border)
// from the edges. The children are then prepainted moved by whole pixels
// (rounded half away from zero).

#include <cstddef>
#include <optional>
#include <utility>
#include <variant>

#include "geometry/bounds.h"
#include "geometry/corner.h"
#include "geometry/edges.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "zuda/element/any_element.h"
#include "zuda/element/element.h"
#include "zuda/element/parental.h"
#include "zuda/layout/layout_id.h"
#include "zuda/util/small_vec.h"

namespace zuda::components {

// How an anchored block is kept inside the window.
struct SnapToWindow {
  friend bool operator==(const SnapToWindow&, const SnapToWindow&) = default;
};
struct SnapToWindowWithMargin {
  geometry::Edges<geometry::Pixels> margin;
};
struct SwitchAnchor {
  friend bool operator==(const SwitchAnchor&, const SwitchAnchor&) = default;
};
using AnchoredFitMode = std::variant<SwitchAnchor, SnapToWindow, SnapToWindowWithMargin>;

// How the position is read: in window coordinates, or from the element's own origin.
enum class AnchoredPositionMode : std::uint8_t { Window, Local };

class Anchored : public element::Parental<Anchored> {
 public:
  // The children's layout ids, in order.
  using RequestLayoutState = util::SmallVec<layout::LayoutId, 4>;
  using PrepaintState = element::NoState;

  Anchored anchor_corner(geometry::Corner corner) && {
    anchor_corner_ = corner;
    return std::move(*this);
  }
  Anchored position(geometry::Point<geometry::Pixels> position) && {
    position_ = position;
    return std::move(*this);
  }
  Anchored offset(geometry::Point<geometry::Pixels> offset) && {
    offset_ = offset;
    return std::move(*this);
  }
  Anchored position_mode(AnchoredPositionMode mode) && {
    position_mode_ = mode;
    return std::move(*this);
  }
  Anchored snap_to_window() && { return std::move(*this).fit_mode(SnapToWindow{}); }
  Anchored snap_to_window_with_margin(geometry::Edges<geometry::Pixels> margin) && {
    return std::move(*this).fit_mode(SnapToWindowWithMargin{margin});
  }
  Anchored fit_mode(AnchoredFitMode mode) && {
    fit_mode_ = mode;
    return std::move(*this);
  }

  template <typename Children>
  void extend(Children&& children) {
    element::append_children(children_, std::forward<Children>(children));
  }

  std::optional<element::ElementId> element_id() const { return std::nullopt; }
  element::LayoutRequest<RequestLayoutState> request_layout(const element::UniqueElementId* id,
                                                            window::Window& window, app::App& app);
  element::NoState prepaint(const element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
                            RequestLayoutState& child_layout_ids, window::Window& window, app::App& app);
  void paint(const element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
             RequestLayoutState& child_layout_ids, element::NoState&, window::Window& window, app::App& app);

 private:
  element::ChildList children_;
  geometry::Corner anchor_corner_ = geometry::Corner::TopLeft;
  std::optional<geometry::Point<geometry::Pixels>> position_;
  std::optional<geometry::Point<geometry::Pixels>> offset_;
  AnchoredPositionMode position_mode_ = AnchoredPositionMode::Window;
  AnchoredFitMode fit_mode_ = SwitchAnchor{};
};

inline Anchored anchored() { return {}; }

}  // namespace zuda::components
