#pragma once

// The records a frame keeps of the tooltips its elements ask for. An element
// with a tooltip, while it prepaints under the mouse, files a TooltipRequest
// in the frame being built; the draw shows the last request whose tooltip
// still wants to be visible once it is placed. These are plain records: the
// hover timers and the visibility rules belong to the window's input side.

#include <cstdint>
#include <functional>
#include <memory>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "zuda/element/any_view.h"

namespace zuda::app {
class App;
}

namespace zuda::window {
class Window;
}

namespace zuda::tooltip {

// One request of a window; each window counts its own.
struct TooltipId {
  std::uint64_t value = 0;

  // The window's last draw showed this request's tooltip and the mouse is
  // on it (edges included).
  bool is_hovered(const window::Window& window) const;

  friend constexpr bool operator==(TooltipId, TooltipId) = default;
};

// Asked with the bounds the tooltip would take: whether it is still to be shown.
using TooltipVisibilityCheck =
    std::function<bool(const geometry::Bounds<geometry::Pixels>& bounds, window::Window& window, app::App& app)>;

// A tooltip ready to be drawn: its view, where the mouse was when it was
// built (it is placed from there) and its visibility check.
struct AnyTooltip {
  element::AnyView view;
  geometry::Point<geometry::Pixels> mouse_position{};
  std::shared_ptr<const TooltipVisibilityCheck> check_visible_and_update;
};

struct TooltipRequest {
  TooltipId id;
  AnyTooltip tooltip;
};

// The tooltip a window's last draw showed, and where.
struct TooltipBounds {
  TooltipId id;
  geometry::Bounds<geometry::Pixels> bounds{};

  friend bool operator==(const TooltipBounds&, const TooltipBounds&) = default;
};

}  // namespace zuda::tooltip
