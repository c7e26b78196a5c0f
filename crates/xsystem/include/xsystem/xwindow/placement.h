#pragma once

// Where a new window goes.

#include <memory>

#include "geometry/pixels.h"
#include "geometry/size.h"
#include "zuda/Forward.h"
#include "zuda/windowing/window_bounds.h"

namespace xsystem::xwindow {

// Windowed bounds of `size` centred on the display's visible part (without
// its panels and docks), or at (0, 0) without a display. Nothing is clamped
// here: a window larger than the display gets a negative offset, and the
// platform then fits it to the screen as it opens.
zuda::windowing::WindowBounds display_centered_bounds(std::shared_ptr<zuda::platform::PlatformDisplay> display,
                                                   geometry::Size<geometry::Pixels> size);

}  // namespace xsystem::xwindow
