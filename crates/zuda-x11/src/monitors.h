#pragma once

// The monitors of the X screen, as RandR reports them (physical outputs and
// monitors set up by hand alike), in root-window device pixels: the primary
// one first, at most kMaxMonitors. A screen without RandR monitors is one
// monitor covering the screen.

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "geometry/bounds.h"
#include "geometry/device_pixels.h"

namespace zuda_x11 {

class XConnection;

struct Monitor {
  // The monitor's name atom: stable while the server runs, and what a
  // display id carries.
  std::uint32_t id = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool primary = false;
  // The first output showing it; none for a monitor without outputs.
  std::uint32_t first_output = 0;

  geometry::Bounds<geometry::DevicePixels> area() const {
    return {{geometry::DevicePixels(x), geometry::DevicePixels(y)},
            {geometry::DevicePixels(static_cast<std::int32_t>(width)),
             geometry::DevicePixels(static_cast<std::int32_t>(height))}};
  }
  bool contains(std::int32_t px, std::int32_t py) const {
    return px >= x && py >= y && px < x + static_cast<std::int32_t>(width) && py < y + static_cast<std::int32_t>(height);
  }
  friend bool operator==(const Monitor&, const Monitor&) = default;
};

inline constexpr std::size_t kMaxMonitors = 32;

// The active monitors; never empty.
std::vector<Monitor> read_monitors(const XConnection& connection);

// What the window manager leaves for windows on the desktop shown, less its
// panels and docks (_NET_WORKAREA of _NET_CURRENT_DESKTOP), in root
// coordinates: one rectangle over all monitors. None without a window
// manager that sets it.
std::optional<geometry::Bounds<geometry::DevicePixels>> read_work_area(const XConnection& connection);

// The part of `monitor` windows may cover: the monitor within the work area,
// or the whole monitor when there is none or it leaves none of this monitor.
geometry::Bounds<geometry::DevicePixels> monitor_work_area(
    const Monitor& monitor, const std::optional<geometry::Bounds<geometry::DevicePixels>>& work_area);

// The refresh rate of the mode the monitor's first output shows, in frames a
// second; none when it has no output, no mode, or a mode without timings.
std::optional<float> refresh_rate(const XConnection& connection, const Monitor& monitor);

// The EDID block of the monitor's first output; empty when there is none.
std::vector<std::uint8_t> edid(const XConnection& connection, const Monitor& monitor);

// The monitor `id` names, else the primary one (the first when none is
// marked primary).
const Monitor& monitor_or_primary(const std::vector<Monitor>& monitors, std::optional<std::uint32_t> id);

// The monitor holding the point, else the primary one.
const Monitor& monitor_at(const std::vector<Monitor>& monitors, std::int32_t x, std::int32_t y);

}  // namespace zuda_x11
