#pragma once

// X11Display: a monitor as the framework sees it (zuda/platform/
// platform_display.h), in logical pixels, with the part of it the window
// manager's work area leaves for windows. Its id is the monitor's name atom;
// its UUID is made from the EDID of the monitor's first output, or from the
// monitor's name when it has none, so it stays the same across runs.

#include <cstdint>
#include <string>
#include <vector>

#include "monitors.h"
#include "zuda/platform/platform_display.h"

namespace zuda_x11 {

class X11Display final : public zuda::platform::PlatformDisplay {
 public:
  // `work_area` is the monitor's (monitor_work_area), in root coordinates.
  X11Display(Monitor monitor, geometry::Bounds<geometry::DevicePixels> work_area, std::string name,
             std::vector<std::uint8_t> edid, float scale_factor);

  zuda::display::DisplayId id() const override { return {monitor_.id}; }
  xstd::Result<zuda::platform::DisplayUuid> uuid() const override;
  geometry::Bounds<geometry::Pixels> bounds() const override;
  geometry::Bounds<geometry::Pixels> visible_bounds() const override;

  const Monitor& monitor() const { return monitor_; }

 private:
  Monitor monitor_;
  geometry::Bounds<geometry::DevicePixels> work_area_;
  std::string name_;
  std::vector<std::uint8_t> edid_;
  float scale_factor_;
};

}  // namespace zuda_x11
