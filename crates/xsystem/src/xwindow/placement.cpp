#include "xsystem/xwindow/placement.h"

#include <utility>

namespace xsystem::xwindow {

zuda::window::WindowBounds display_centered_bounds(std::shared_ptr<zuda::platform::PlatformDisplay> display,
                                                   geometry::Size<geometry::Pixels> size) {
  geometry::Point<geometry::Pixels> origin{geometry::px(0.0f), geometry::px(0.0f)};
  if (display) {
    const geometry::Bounds<geometry::Pixels> area = std::exchange(display, nullptr)->bounds();
    origin.x = area.origin.x + area.size.width.half() - size.width.half();
    origin.y = area.origin.y + area.size.height.half() - size.height.half();
  }
  return zuda::window::WindowBounds::windowed({origin, size});
}

}  // namespace xsystem::xwindow
