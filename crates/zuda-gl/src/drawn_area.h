#pragma once

// What a scene record may tint, in device pixels: the area its shader can
// reach (a shadow's blur, an underline's wave, a transformed sprite's box),
// grown by a pixel for anti-aliasing and cut to its content mask. A pixel
// outside a record's touched area comes out the same whether the record is
// drawn or not; the damage tracking and the frame planning both rest on it.

#include "geometry/bounds.h"
#include "geometry/device_pixels.h"
#include "zuda/scene/paint_surface.h"
#include "zuda/scene/path.h"
#include "zuda/scene/primitives.h"

namespace zuda_gl::detail {

// An area as edges; empty (or NaN) when left < right and top < bottom do not
// both hold.
struct Area {
  float left;
  float top;
  float right;
  float bottom;
};

Area touched_area(const zuda::scene::Shadow& shadow);
Area touched_area(const zuda::scene::Quad& quad);
Area touched_area(const zuda::scene::Underline& underline);
Area touched_area(const zuda::scene::MonochromeSprite& sprite);
Area touched_area(const zuda::scene::PolychromeSprite& sprite);
Area touched_area(const zuda::scene::Path& path);
Area touched_area(const zuda::scene::PaintSurface& surface);

// Whether `area` shares a pixel's worth of surface with `rect`.
bool meets(const Area& area, const geometry::Bounds<geometry::DevicePixels>& rect);

}  // namespace zuda_gl::detail
