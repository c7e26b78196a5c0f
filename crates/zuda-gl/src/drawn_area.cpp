/*
 * Works out which device pixels a scene record can change, as an axis-aligned area, and tests such
 * areas against damaged rectangles. Each touched_area overload goes through one template, which
 * picks the record kind's own drawn_area, widens it for anti-aliasing and then cuts it to the
 * content mask. An estimate that is too large only costs extra drawing, while one that is too
 * small would leave stale pixels on screen.
 */
#include "drawn_area.h"

#include <algorithm>
#include <cmath>

namespace zuda_gl::detail {
namespace {

using zuda::scene::ScaledBounds;

Area area_of(const ScaledBounds& bounds) {
  return {bounds.origin.x.value, bounds.origin.y.value, bounds.origin.x.value + bounds.size.width.value,
          bounds.origin.y.value + bounds.size.height.value};
}

Area grown(Area area, float by) { return {area.left - by, area.top - by, area.right + by, area.bottom + by}; }

// When the area lies wholly outside the mask the edges come back crossed, left beyond right for
// instance. They are left that way, because meets() treats crossed edges as empty.
Area cut(Area area, const zuda::scene::ContentMask& mask) {
  const Area limit = area_of(mask.bounds);
  return {std::max(area.left, limit.left), std::max(area.top, limit.top), std::min(area.right, limit.right),
          std::min(area.bottom, limit.bottom)};
}

// Anti-aliased edges may tint the pixel beyond a fractional bound.
constexpr float kAntialiasing = 1.0f;

// What a record of each kind may reach before anti-aliasing and its mask.
Area drawn_area(const zuda::scene::Shadow& shadow) {
  const Area element = area_of(shadow.element_bounds);
  // An inset shadow is bounded by its element, so its blur adds no reach.
  if (shadow.inset != 0) return element;
  // A blur radius of 10 gives 3 * 10 * 0.5 + 1 = 16 pixels on each side. A negative radius counts
  // as 0 and leaves a reach of 1.
  const float reach = 3.0f * std::max(shadow.blur_radius.value, 0.0f) * 0.5f + 1.0f;
  return grown(area_of(shadow.bounds), reach);
}
Area drawn_area(const zuda::scene::Quad& quad) { return area_of(quad.bounds); }
Area drawn_area(const zuda::scene::Underline& underline) {
  // A wave swings a line height above and below its bounds.
  return grown(area_of(underline.bounds), underline.bounds.size.height.value + underline.thickness.value);
}
Area drawn_area(const zuda::scene::MonochromeSprite& sprite) {
  const Area box = area_of(sprite.bounds);
  const auto& matrix = sprite.transformation.rotation_scale;
  const auto& translation = sprite.transformation.translation;
  // Starts inside out, so the first corner sets all four edges.
  Area drawn{INFINITY, INFINITY, -INFINITY, -INFINITY};
  // A rotation can make any corner the outermost one, so all four are transformed. A quarter turn
  // with rows (0, -1) and (1, 0) takes the box 0..10 by 0..4 to -4..0 by 0..10.
  for (const float x : {box.left, box.right}) {
    for (const float y : {box.top, box.bottom}) {
      const float tx = matrix[0][0] * x + matrix[0][1] * y + translation[0];
      const float ty = matrix[1][0] * x + matrix[1][1] * y + translation[1];
      drawn = {std::min(drawn.left, tx), std::min(drawn.top, ty), std::max(drawn.right, tx),
               std::max(drawn.bottom, ty)};
    }
  }
  return drawn;
}
Area drawn_area(const zuda::scene::PolychromeSprite& sprite) { return area_of(sprite.bounds); }
Area drawn_area(const zuda::scene::Path& path) { return area_of(path.bounds); }
Area drawn_area(const zuda::scene::PaintSurface& surface) { return area_of(surface.bounds); }

template <typename Record>
Area touched(const Record& record) {
  // Growing comes before cutting: the other way round, the extra pixel would reach past the mask.
  return cut(grown(drawn_area(record), kAntialiasing), record.content_mask);
}

}  // namespace

Area touched_area(const zuda::scene::Shadow& shadow) { return touched(shadow); }
Area touched_area(const zuda::scene::Quad& quad) { return touched(quad); }
Area touched_area(const zuda::scene::Underline& underline) { return touched(underline); }
Area touched_area(const zuda::scene::MonochromeSprite& sprite) { return touched(sprite); }
Area touched_area(const zuda::scene::PolychromeSprite& sprite) { return touched(sprite); }
Area touched_area(const zuda::scene::Path& path) { return touched(path); }
Area touched_area(const zuda::scene::PaintSurface& surface) { return touched(surface); }

// The comparisons are strict, so an area ending at x = 10 does not meet a rectangle starting at
// 10, and an empty rectangle meets nothing.
bool meets(const Area& area, const geometry::Bounds<geometry::DevicePixels>& rect) {
  const auto left = static_cast<float>(rect.origin.x.value);
  const auto top = static_cast<float>(rect.origin.y.value);
  const auto right = left + static_cast<float>(rect.size.width.value);
  const auto bottom = top + static_cast<float>(rect.size.height.value);
  // Written so that NaN edges meet nothing.
  return std::max(area.left, left) < std::min(area.right, right) &&
         std::max(area.top, top) < std::min(area.bottom, bottom);
}

}  // namespace zuda_gl::detail
