/*
 * Clips rectangles against each other and tells whether a hitbox is among the ids a mouse hit test
 * found. Hovering looks at a leading part of those ids, while scrolling looks at the whole list.
 */
#include "zuda/hitbox/hitbox.h"

#include <algorithm>

namespace zuda::hitbox {
namespace {

using geometry::Pixels;

// `a` when it is strictly larger (smaller), else `b`: equal and unordered
// values give the second operand.
Pixels larger(Pixels a, Pixels b) { return a > b ? a : b; }
Pixels smaller(Pixels a, Pixels b) { return a < b ? a : b; }

}  // namespace

ContentMask ContentMask::intersect(const ContentMask& other) const {
  const auto& a = bounds;
  const auto& b = other.bounds;
  const Pixels left = larger(a.origin.x, b.origin.x);
  const Pixels top = larger(a.origin.y, b.origin.y);
  const Pixels right = smaller(a.origin.x + a.size.width, b.origin.x + b.size.width);
  const Pixels bottom = smaller(a.origin.y + a.size.height, b.origin.y + b.size.height);
  // Masks that don't overlap give a negative size, which contains() rejects: spans 0 to 10 and 20
  // to 30 yield left 20 and width -10.
  return ContentMask{{{left, top}, {right - left, bottom - top}}};
}

bool ContentMask::contains(geometry::Point<geometry::Pixels> point) const {
  // Points on the right and bottom edges count as inside too.
  return bounds.origin.x <= point.x && point.x <= bounds.origin.x + bounds.size.width &&
         bounds.origin.y <= point.y && point.y <= bounds.origin.y + bounds.size.height;
}

bool Hitbox::is_hovered(const MouseHitTest& hit_test) const {
  // Clamped so that a count larger than the list can't move the iterator past its end.
  const auto hovered = std::min(hit_test.hover_hitbox_count, hit_test.ids.size());
  return std::find(hit_test.ids.begin(), hit_test.ids.begin() + hovered, id) != hit_test.ids.begin() + hovered;
}

bool Hitbox::should_handle_scroll(const MouseHitTest& hit_test) const {
  return std::find(hit_test.ids.begin(), hit_test.ids.end(), id) != hit_test.ids.end();
}

}  // namespace zuda::hitbox
