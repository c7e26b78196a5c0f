#pragma once

// ObjectFit: how an image is placed in its element's bounds.
//
//   Fill       stretched to the bounds
//   Contain    as large as fits whole, ratio kept, centred
//   Cover      as small as covers the bounds, ratio kept, centred (overhanging)
//   ScaleDown  as Contain when the image is larger than the bounds on either
//              axis, else its own size, centred
//   None       its own size at the bounds' origin

#include <cstdint>

#include "geometry/bounds.h"
#include "geometry/device_pixels.h"
#include "geometry/pixels.h"
#include "geometry/size.h"

namespace zuda::style {

enum class ObjectFit : std::uint8_t { Fill, Contain, Cover, ScaleDown, None };

// Where an image of `image_size` is drawn in `bounds` (one device pixel of
// the image counts as one pixel).
geometry::Bounds<geometry::Pixels> get_bounds(ObjectFit fit, const geometry::Bounds<geometry::Pixels>& bounds,
                                              geometry::Size<geometry::DevicePixels> image_size);

}  // namespace zuda::style
