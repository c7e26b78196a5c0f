#pragma once

// A display as the platform reports it. Shared (std::shared_ptr) between the
// platform and whoever asked for it; read only on the main thread.

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "zuda/display/display_id.h"

namespace zuda::platform {

class PlatformDisplay {
 public:
  virtual ~PlatformDisplay() = default;

  virtual display::DisplayId id() const = 0;
  // The display's area in logical pixels, top-left origin.
  virtual geometry::Bounds<geometry::Pixels> bounds() const = 0;
};

}  // namespace zuda::platform
