/*
 * Works out a new window's opening bounds; an 800 by 600 window in a visible part of 1920 by 1040
 * at (0, 40) starts at (560, 260).
 */
#include "xsystem/xwindow/placement.h"

#include "geometry/bounds.h"
#include "zuda/platform/platform_display.h"

namespace xsystem::xwindow {

zuda::windowing::WindowBounds display_centered_bounds(std::shared_ptr<zuda::platform::PlatformDisplay> display,
                                                   geometry::Size<geometry::Pixels> size) {
  if (!display) return zuda::windowing::WindowBounds::windowed({{geometry::px(0.0f), geometry::px(0.0f)}, size});
  return zuda::windowing::WindowBounds::windowed(geometry::Bounds<geometry::Pixels>::centered_in(display->visible_bounds(), size));
}

}  // namespace xsystem::xwindow
