/*
 * Turns requested logical bounds into device-pixel bounds on one monitor. place_window picks the
 * monitor, scales origin and size with the two device_ helpers, and passes the result to
 * fit_in_area, which runs the same one-axis fit for width and height. No state is kept between
 * calls.
 */
#include "window_placement.h"

#include <algorithm>
#include <cmath>

namespace zuda_x11 {
namespace {

using geometry::DevicePixels;

// One axis of fit_in_area: the start and extent inside [start, start + extent).
struct Span {
  DevicePixels start;
  DevicePixels extent;
};

Span fit_axis(Span area, Span wanted, DevicePixels min) {
  // The minimum is applied last, so it wins over the area: area 1000, wanted 1400, minimum 1200
  // gives 1200.
  const DevicePixels extent = std::max(min, std::min(wanted.extent, area.extent));
  DevicePixels start = wanted.start;
  // Pull the end in first, then the start. With area 0 to 1000 and a wanted span of 300 at 900,
  // the start becomes 700. An extent of 1200 would give -200, which the next check raises to 0.
  if (start + extent > area.start + area.extent) start = area.start + area.extent - extent;
  if (start < area.start) start = area.start;
  return {start, extent};
}

// Rounds to nearest and may be zero or negative, as an origin can be.
DevicePixels device_offset(geometry::Pixels logical, float scale) {
  return DevicePixels(static_cast<std::int32_t>(std::lround(logical.value * scale)));
}

}  // namespace

DevicePixels device_length(geometry::Pixels logical, float scale) {
  return std::max(DevicePixels(1), device_offset(logical, scale));
}

DeviceBounds fit_in_area(const DeviceBounds& area, const DeviceBounds& wanted,
                         const geometry::Size<DevicePixels>& min_size) {
  const Span x = fit_axis({area.origin.x, area.size.width}, {wanted.origin.x, wanted.size.width}, min_size.width);
  const Span y = fit_axis({area.origin.y, area.size.height}, {wanted.origin.y, wanted.size.height}, min_size.height);
  return {{x.start, y.start}, {x.extent, y.extent}};
}

DeviceBounds place_window(const WindowPlacementRequest& request, const std::vector<Monitor>& monitors,
                          const std::optional<DeviceBounds>& work_area, float scale) {
  const Monitor& monitor = monitor_or_primary(monitors, request.display);
  const DeviceBounds wanted{
      {DevicePixels(monitor.x) + device_offset(request.bounds.origin.x, scale),
       DevicePixels(monitor.y) + device_offset(request.bounds.origin.y, scale)},
      {device_length(request.bounds.size.width, scale), device_length(request.bounds.size.height, scale)}};
  geometry::Size<DevicePixels> min_size{DevicePixels(1), DevicePixels(1)};
  if (request.min_size) {
    min_size = {device_length(request.min_size->width, scale), device_length(request.min_size->height, scale)};
  }
  return fit_in_area(monitor_work_area(monitor, work_area), wanted, min_size);
}

}  // namespace zuda_x11
