#pragma once

// The arithmetic of a virtual list, apart from any window: where each item
// sits along the axis, and which items a given scroll offset brings into
// view. VirtualList's phases call these with what they read from the style
// and the scroll handle.

#include <cstddef>
#include <span>
#include <vector>

#include "geometry/axis.h"
#include "geometry/pixels.h"
#include "geometry/size.h"
#include "headless/virtual_list/virtual_list.h"
#include "xstd/range.h"

namespace headless::virtual_list {

// The slots of `sizes` placed along `axis`, `gap` apart. The sums run in
// double precision, so the origins deep in a long list stay exact to the
// pixel.
SlotLayout compute_slot_layout(std::span<const geometry::Size<geometry::Pixels>> sizes, geometry::Axis axis,
                             geometry::Pixels gap);

// Whether slots computed from `before` hold for `now`: the same shared list,
// or one of the same length whose sizes all compare equal (so a NaN never
// does).
bool same_item_sizes(const ItemSizes& before, const ItemSizes& now);

// The offset along the axis at which the items are placed: a non-zero
// `offset` below (inner extent − content extent), scrolled past the end of
// the content, is raised to that; anything else stays.
geometry::Pixels placement_offset(geometry::Pixels offset, geometry::Pixels inner_extent,
                                  geometry::Pixels content_extent);

// The items to build at scroll offset `offset` (≤ 0) in a viewport
// `inner_extent` long whose content starts `padding_start` in: from the first
// item ending past the viewport's start (0 when none does) to one item past
// the first ending beyond its far edge, never past the count.
xstd::Range items_in_view(const SlotLayout& layout, geometry::Pixels offset, geometry::Pixels padding_start,
                          geometry::Pixels inner_extent);

}  // namespace headless::virtual_list
