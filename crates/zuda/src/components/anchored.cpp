/*
 * Places its children as one block at an anchor point and keeps that block inside the viewport
 * where it can. Layout puts the children under an absolute flex node and records their ids;
 * prepaint measures the union of their bounds, chooses a corner, corrects for the window's edges
 * and prepaints the children under the resulting offset. Paint only draws them, so the phases must
 * run in that order.
 */
#include "zuda/components/anchored.h"

#include <algorithm>
#include <limits>

#include "zuda/style/style.h"
#include "zuda/window/window.h"

namespace zuda::components {
namespace {

using geometry::Bounds;
using geometry::Corner;
using geometry::Pixels;
using geometry::Point;
using geometry::Size;

// The bounds of `size` whose `corner` is at `point`.
Bounds<Pixels> bounds_from_corner(Corner corner, Point<Pixels> point, Size<Pixels> size) {
  // TopRight at (100, 50) with a size of 30 by 20 gives the origin (70, 50).
  Point<Pixels> origin = point;
  if (corner == Corner::TopRight || corner == Corner::BottomRight) origin.x = origin.x - size.width;
  if (corner == Corner::BottomLeft || corner == Corner::BottomRight) origin.y = origin.y - size.height;
  return {origin, size};
}

float left(const Bounds<Pixels>& b) { return b.origin.x.value; }
float top(const Bounds<Pixels>& b) { return b.origin.y.value; }
float right(const Bounds<Pixels>& b) { return b.origin.x.value + b.size.width.value; }
float bottom(const Bounds<Pixels>& b) { return b.origin.y.value + b.size.height.value; }

bool fits_horizontally(const Bounds<Pixels>& b, Size<Pixels> window) {
  // Touching an edge still fits: a right edge of 800 in a window 800 wide passes.
  return !(left(b) < 0.0f) && !(right(b) > window.width.value);
}
bool fits_vertically(const Bounds<Pixels>& b, Size<Pixels> window) {
  return !(top(b) < 0.0f) && !(bottom(b) > window.height.value);
}

// The union of the children's laid-out bounds.
Bounds<Pixels> block_bounds(std::span<const layout::LayoutId> children, window::Window& window) {
  const float largest = std::numeric_limits<float>::max();
  // With no children the subtraction below would give a hugely negative size, which is why
  // prepaint returns before calling this.
  Point<float> min{largest, largest};
  Point<float> max{0.0f, 0.0f};
  for (const layout::LayoutId id : children) {
    const Bounds<Pixels> child = window.layout_bounds(id);
    min = {std::min(min.x, left(child)), std::min(min.y, top(child))};
    max = {std::max(max.x, right(child)), std::max(max.y, bottom(child))};
  }
  return {{Pixels(min.x), Pixels(min.y)}, {Pixels(max.x - min.x), Pixels(max.y - min.y)}};
}

}  // namespace

element::LayoutRequest<Anchored::RequestLayoutState> Anchored::request_layout(const element::UniqueElementId*,
                                                                              window::Window& window,
                                                                              app::App& app) {
  RequestLayoutState child_layout_ids;
  for (element::AnyElement& child : children_) child_layout_ids.push_back(child.request_layout(window, app));
  style::Style style;
  // Out of the flow, so the block takes no room from its siblings.
  style.position = style::Position::Absolute;
  style.display = style::Display::Flex;
  const layout::LayoutId layout_id =
      window.request_layout(style, std::span<const layout::LayoutId>(child_layout_ids.data(), child_layout_ids.size()),
                            app);
  return {layout_id, std::move(child_layout_ids)};
}

element::NoState Anchored::prepaint(const element::UniqueElementId*, const Bounds<Pixels>& bounds,
                                    RequestLayoutState& child_layout_ids, window::Window& window, app::App& app) {
  if (child_layout_ids.empty()) return {};
  const Size<Pixels> size =
      block_bounds(std::span<const layout::LayoutId>(child_layout_ids.data(), child_layout_ids.size()), window).size;

  Point<Pixels> anchor = bounds.origin;
  // A window position replaces the laid-out origin, a local one is added to it, and without a
  // position the origin itself is the anchor.
  if (position_mode_ == AnchoredPositionMode::Window && position_) anchor = *position_;
  if (position_mode_ == AnchoredPositionMode::Local && position_) {
    anchor = {bounds.origin.x + position_->x, bounds.origin.y + position_->y};
  }
  // Flipped corners are tried from this point, so the offset counts only for the preferred corner.
  const Point<Pixels> anchor_before_offset = anchor;
  if (offset_) anchor = {anchor.x + offset_->x, anchor.y + offset_->y};

  Corner corner = anchor_corner_;
  Bounds<Pixels> desired = bounds_from_corner(corner, anchor, size);
  const Size<Pixels> limits = window.viewport_size();

  if (std::holds_alternative<SwitchAnchor>(fit_mode_)) {
    // With a TopLeft corner at x 780, a width of 100 and a viewport 800 wide, the right edge is
    // 880; flipping to TopRight spans 680 to 780 and is taken. If the flipped side does not fit
    // either, the first choice stays and is snapped below.
    if (!fits_horizontally(desired, limits)) {
      const Corner flipped = geometry::other_side_corner_along(corner, geometry::Axis::Horizontal);
      const Bounds<Pixels> candidate = bounds_from_corner(flipped, anchor_before_offset, size);
      if (fits_horizontally(candidate, limits)) {
        desired = candidate;
        // The vertical step flips from this corner; without the update it would undo the
        // horizontal flip.
        corner = flipped;
      }
    }
    if (!fits_vertically(desired, limits)) {
      const Corner flipped = geometry::other_side_corner_along(corner, geometry::Axis::Vertical);
      const Bounds<Pixels> candidate = bounds_from_corner(flipped, anchor_before_offset, size);
      if (fits_vertically(candidate, limits)) desired = candidate;
    }
  }

  geometry::Edges<Pixels> margin{};
  // Every fit mode is snapped to the window; the other modes just do so with a zero margin.
  if (const auto* with_margin = std::get_if<SnapToWindowWithMargin>(&fit_mode_)) margin = with_margin->margin;
  const Pixels inset = window.client_inset().value_or(Pixels{});
  // A right edge of 850 in a window 800 wide with a margin of 8 and no inset moves left by 58 and
  // ends at 792. A block that does not cross the edge is not moved to make room for the margin.
  if (right(desired) > limits.width.value) {
    desired.origin.x = desired.origin.x - (Pixels(right(desired)) - limits.width + margin.right + inset);
  }
  if (bottom(desired) > limits.height.value) {
    desired.origin.y = desired.origin.y - (Pixels(bottom(desired)) - limits.height + margin.bottom + inset);
  }
  // Left and top come last, so a block larger than the window keeps its top-left corner in view.
  if (left(desired) < 0.0f) desired.origin.x = margin.left + inset;
  if (top(desired) < 0.0f) desired.origin.y = margin.top + inset;

  // The children were laid out relative to the original bounds, so only the difference is applied,
  // rounded to whole pixels.
  const Point<Pixels> offset{(desired.origin.x - bounds.origin.x).round(),
                             (desired.origin.y - bounds.origin.y).round()};
  window.with_element_offset(offset, [&] {
    for (element::AnyElement& child : children_) (void)child.prepaint(window, app);
  });
  return {};
}

void Anchored::paint(const element::UniqueElementId*, const Bounds<Pixels>&, RequestLayoutState&, element::NoState&,
                     window::Window& window, app::App& app) {
  for (element::AnyElement& child : children_) child.paint(window, app);
}

}  // namespace zuda::components
