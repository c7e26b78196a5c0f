/*
 * Works out default window bounds: kDefaultWindowSize, cut on each axis to the display's own size,
 * then centred in the display's bounds.
 */
#include "zuda/platform/platform_display.h"

#include <algorithm>

namespace zuda::platform {

geometry::Bounds<geometry::Pixels> PlatformDisplay::default_bounds() const {
  const geometry::Bounds<geometry::Pixels> area = bounds();
  const geometry::Size<geometry::Pixels> size{std::min(kDefaultWindowSize.width, area.size.width),
                                              std::min(kDefaultWindowSize.height, area.size.height)};
  return geometry::Bounds<geometry::Pixels>::centered_in(area, size);
}

}  // namespace zuda::platform
