#pragma once

// TitleBarElement: the drag surface laid over a title bar drawn by the
// application (platform styles without system window buttons). It has no
// id, no children and draws nothing; it fills its parent (100 % by 100 %,
// growing and shrinking with weight 1). Each paint registers two window
// mouse listeners for the frame, reacting in the bubble phase:
//
// - a move with the left button held, at a position inside the element's
//   bounds (edges included; a NaN coordinate is never inside), asks the
//   window system to move the window with the pointer
//   (Window::start_window_move);
// - a right-button release inside the bounds asks for the window's menu at
//   the release position (Window::show_window_menu), as title bars do.
//
// Neither stops propagation. Where the window system has no such requests,
// both do nothing.

#include <optional>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "zuda/element/element.h"

namespace title_bar {

class TitleBarElement {
 public:
  using RequestLayoutState = zuda::element::NoState;
  using PrepaintState = zuda::element::NoState;

  std::optional<zuda::element::ElementId> element_id() const { return std::nullopt; }
  zuda::element::LayoutRequest<zuda::element::NoState> request_layout(const zuda::element::UniqueElementId*,
                                                                      zuda::window::Window& window,
                                                                      zuda::app::App& app);
  zuda::element::NoState prepaint(const zuda::element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>&,
                                  zuda::element::NoState&, zuda::window::Window&, zuda::app::App&) {
    return {};
  }
  void paint(const zuda::element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>& bounds,
             zuda::element::NoState&, zuda::element::NoState&, zuda::window::Window& window, zuda::app::App& app);
};

// Whether `point` lies in `bounds`, its edges included; never for a NaN coordinate.
bool contains_inclusive(const geometry::Bounds<geometry::Pixels>& bounds,
                        const geometry::Point<geometry::Pixels>& point);

}  // namespace title_bar
