#pragma once

// A display as the platform reports it. Shared (std::shared_ptr) between the
// platform and whoever asked for it; read only on the main thread.
//
// A display's bounds start at (0, 0): window positions are relative to the
// top-left corner of their display, y down, in logical pixels.

#include <array>
#include <cstdint>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "xstd/error.h"
#include "zuda/display/display_id.h"

namespace zuda::platform {

// The 16 bytes that name a display across runs (a monitor keeps its own).
using DisplayUuid = std::array<std::uint8_t, 16>;

class PlatformDisplay {
 public:
  // The size a window opens with when nothing asks for another.
  static constexpr geometry::Size<geometry::Pixels> kDefaultWindowSize{geometry::px(1024.0f), geometry::px(768.0f)};

  virtual ~PlatformDisplay() = default;

  virtual display::DisplayId id() const = 0;
  virtual xstd::Result<DisplayUuid> uuid() const = 0;
  // The display's area in logical pixels: origin (0, 0) and its size.
  virtual geometry::Bounds<geometry::Pixels> bounds() const = 0;
  // The part of it windows may cover, without the panels and docks the
  // desktop keeps there, in the same coordinates; the whole display where
  // the platform knows no better.
  virtual geometry::Bounds<geometry::Pixels> visible_bounds() const { return bounds(); }
  // Where a window opens on this display: kDefaultWindowSize, no larger than
  // the display, centred on it.
  geometry::Bounds<geometry::Pixels> default_bounds() const;
};

}  // namespace zuda::platform
