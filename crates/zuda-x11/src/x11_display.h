#pragma once

// X11Display: a monitor as the framework sees it (zuda/platform/
// platform_display.h), in logical pixels. Its id is the monitor's name atom;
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
  X11Display(Monitor monitor, std::string name, std::vector<std::uint8_t> edid, float scale_factor);

  zuda::display::DisplayId id() const override { return {monitor_.id}; }
  xstd::Result<zuda::platform::DisplayUuid> uuid() const override;
  geometry::Bounds<geometry::Pixels> bounds() const override;

  const Monitor& monitor() const { return monitor_; }

 private:
  Monitor monitor_;
  std::string name_;
  std::vector<std::uint8_t> edid_;
  float scale_factor_;
};

}  // namespace zuda_x11
