#pragma once

// Where a new window goes on the X screen. The framework asks for bounds in
// logical pixels relative to a display's top-left corner, and perhaps for a
// display; what it asked for may have been saved on another monitor, at
// another scale, or on a screen that has since shrunk. The window opens:
//
//   1. on the monitor of the display asked for, else on the primary one;
//   2. at the bounds scaled to device pixels from that monitor's corner;
//   3. shrunk to the monitor's work area where it is larger (never below its
//      minimum size), then moved to lie inside it.
//
// So a window opens wholly on screen whenever its minimum size fits there.
// Pure arithmetic, in root-window device pixels.

#include <cstdint>
#include <optional>
#include <vector>

#include "geometry/bounds.h"
#include "geometry/device_pixels.h"
#include "geometry/pixels.h"
#include "geometry/size.h"
#include "monitors.h"

namespace zuda_x11 {

using DeviceBounds = geometry::Bounds<geometry::DevicePixels>;

// A logical length on a display of `scale`, in whole device pixels, at least 1.
geometry::DevicePixels device_length(geometry::Pixels logical, float scale);

// `wanted` shrunk to `area` along each axis, but not below `min_size`, and
// moved into it; where the minimum size itself is larger than the area, the
// window starts at the area's top-left corner.
DeviceBounds fit_in_area(const DeviceBounds& area, const DeviceBounds& wanted,
                         const geometry::Size<geometry::DevicePixels>& min_size);

struct WindowPlacementRequest {
  geometry::Bounds<geometry::Pixels> bounds;  // relative to the display's corner
  std::optional<std::uint32_t> display;       // a monitor's id
  std::optional<geometry::Size<geometry::Pixels>> min_size;
};

// Steps 1–3 on the monitors and work area the screen has now.
DeviceBounds place_window(const WindowPlacementRequest& request, const std::vector<Monitor>& monitors,
                          const std::optional<DeviceBounds>& work_area, float scale);

}  // namespace zuda_x11
