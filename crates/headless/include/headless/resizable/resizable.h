#pragma once

// Resizable: one panel of a resizable group (resizable_group.h). The owner
// builds it every frame with resizable(), fills it with children, a style,
// an optional initial size and its minimum and maximum extent along the
// group's axis, and hands it to the group (ResizableGroupLike::child_):
//
//   group.child_(resizable().set_initial_size(px(260)).set_min(px(0)).child(sidebar));
//
// The group gives it its index, the axis and the group's handle when it
// renders. A panel then renders as a flex box that grows to fill (or keeps
// its initial size), takes the size the group recorded for it once there is
// one, records its laid-out extent back into the group every frame, and,
// unless it is the first, carries the handle that drags the boundary before
// it.

#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "geometry/axis.h"
#include "geometry/pixels.h"
#include "zuda/components/div.h"
#include "zuda/element/parental.h"
#include "zuda/entity/entity.h"
#include "zuda/style/style.h"
#include "zuda/style/styled.h"

namespace headless::resizable {

class ResizableGroup;

// The default minimum of a panel, and the extent of a panel nothing measured yet.
inline constexpr geometry::Pixels kDefaultPanelSize{120.0f};
// The default maximum: the largest finite extent.
inline constexpr geometry::Pixels kUnboundedPanelSize{std::numeric_limits<float>::max()};

// The maximum a panel is held to: its own, or its minimum when that is larger.
inline geometry::Pixels effective_max(geometry::Pixels min, geometry::Pixels max) {
  return min.value > max.value ? min : max;
}

struct ResizableState {
  zuda::element::ChildList children;
  zuda::style::StyleRefinement style;
  // Without one the panel grows and shrinks with the group; with one it
  // keeps it until the group records another.
  std::optional<geometry::Pixels> initial_size;
  // The panel's position in its group (set by the group).
  std::size_t index = 0;
  geometry::Pixels min = kDefaultPanelSize;
  geometry::Pixels max = kUnboundedPanelSize;
  // Set by the group; weak, so a panel never keeps its group alive.
  std::optional<zuda::entity::WeakEntity<ResizableGroup>> group;
  geometry::Axis axis = geometry::Axis::Horizontal;
};

// The builders of everything that holds a panel's state; Self gives
// `ResizableState& state_mut()`.
template <typename Self>
class ResizableLike {
 public:
  Self set_initial_size(geometry::Pixels size) && {
    state().initial_size = size;
    return std::move(self());
  }
  Self set_min(geometry::Pixels min) && {
    state().min = min;
    return std::move(self());
  }
  Self set_max(geometry::Pixels max) && {
    state().max = max;
    return std::move(self());
  }

 private:
  Self& self() { return static_cast<Self&>(*this); }
  ResizableState& state() { return self().state_mut(); }
};

class Resizable : public ResizableLike<Resizable>,
                  public zuda::element::Parental<Resizable>,
                  public zuda::style::Styled<Resizable> {
 public:
  static constexpr std::string_view type_name = "headless::components::resizable::resizable::resizable::Resizable";

  Resizable() = default;

  ResizableState& state_mut() { return state_; }
  const ResizableState& state() const { return state_; }
  zuda::style::StyleRefinement& style() { return state_.style; }

  template <typename Children>
  void extend(Children&& children) {
    zuda::element::append_children(state_.children, std::forward<Children>(children));
  }

  // The panel as panel `index` of `group`, laid out along `axis`.
  Resizable in_group(std::size_t index, geometry::Axis axis, zuda::entity::WeakEntity<ResizableGroup> group) && {
    state_.index = index;
    state_.axis = axis;
    state_.group = std::move(group);
    return std::move(*this);
  }

  // Stops the program outside a group ("resizable must have resizable group
  // state entity") and when the group has no record for its index
  // ("resizable group state entity resizable"). Draws nothing once the
  // group is gone.
  zuda::components::Div render(zuda::window::Window& window, zuda::app::App& app) &&;

 private:
  ResizableState state_;
};

// A panel with no children, the default style, no initial size, a minimum of
// 120 px and no maximum.
inline Resizable resizable() { return Resizable(); }

}  // namespace headless::resizable
