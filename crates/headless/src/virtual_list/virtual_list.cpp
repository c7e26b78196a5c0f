/*
 * Shows a scrollable list along one axis and builds only the items in or near view, plus one
 * sample to measure. request_layout keeps the slots in the element state across frames and hands
 * them on in the frame state. prepaint derives the content size, builds the items for the current
 * scroll offset and places them; paint draws what prepaint stored. The three have to run in this
 * order, since each relies on what the one before left in the frame. Extents along the axis come
 * from the given item sizes, not from measuring the items.
 */
#include "headless/virtual_list/virtual_list.h"

#include <memory>
#include <span>
#include <vector>

#include "geometry/absolute_length.h"
#include "geometry/available_space.h"
#include "geometry/edges.h"
#include "virtual_list/item_plan.h"
#include "zuda/components/scroll_handle.h"
#include "zuda/hitbox/hitbox.h"
#include "zuda/layout/layout_id.h"
#include "zuda/window/required_element_state.h"

namespace headless::virtual_list {

namespace {

using geometry::Bounds;
using geometry::Edges;
using geometry::Pixels;
using geometry::Point;
using geometry::Size;

std::optional<zuda::style::TextStyleRefinement> text_to_push(const zuda::style::Style& style) {
  if (const zuda::style::TextStyleRefinement* text = style.text_style()) return *text;
  return std::nullopt;
}

// The style's gap along `axis`; a fraction is of the window's text size.
Pixels gap_along(const zuda::style::Style& style, geometry::Axis axis, zuda::window::Window& window) {
  // The gap follows the list's axis: a horizontal list uses the width of the style's gap, a
  // vertical one its height.
  const geometry::DefiniteLength gap = geometry::is_horizontal(axis) ? style.gap.width : style.gap.height;
  return gap.to_pixels(window.text_style().font_size, window.rem_size());
}

// `size` along `axis`, and across it.
Pixels along(const Size<Pixels>& size, geometry::Axis axis) {
  return geometry::is_horizontal(axis) ? size.width : size.height;
}
Pixels across(const Size<Pixels>& size, geometry::Axis axis) {
  return geometry::is_horizontal(axis) ? size.height : size.width;
}

// The larger of the two; the first when they do not compare (a NaN).
Pixels larger_or_first(Pixels first, Pixels second) { return second.value > first.value ? second : first; }

}  // namespace

// A null size list becomes an empty one, so later code can dereference item_sizes_ freely. The
// count is read from the member because the parameter has been moved from; for that item_sizes_
// must be declared before item_count_.
VirtualList::VirtualList(zuda::element::ElementId id, geometry::Axis axis, ItemSizes item_sizes,
                         ItemBuilder build_items)
    : axis_(axis),
      item_sizes_(item_sizes ? std::move(item_sizes)
                             : std::make_shared<const std::vector<geometry::Size<Pixels>>>()),
      item_count_(item_sizes_->size()),
      build_items_(std::move(build_items)) {
  interactivity_.element_id = std::move(id);
  zuda::style::StyleRefinement& style = interactivity_.style();
  // By default the list fills its parent and scrolls both ways, as items can also be wider or
  // taller than the box across the axis.
  style.size.width = geometry::Length(geometry::relative(1.0f));
  style.size.height = geometry::Length(geometry::relative(1.0f));
  style.overflow.x = xlayout::Overflow::Scroll;
  style.overflow.y = xlayout::Overflow::Scroll;
}

// Measures one sample at its minimum size: the second item, or the first when it is the only one.
// prepaint uses only its extent across the axis. An empty list, or a builder that returns nothing,
// counts as zero.
Size<Pixels> VirtualList::compute_first_item_size(zuda::window::Window& window, zuda::app::App& app) {
  if (item_count_ == 0) return {};
  const std::size_t ix = item_count_ == 1 ? 0 : 1;
  // This call comes on top of the one for the visible range, so the builder must accept being
  // asked for an item out of view, or for the same item twice in a frame.
  ItemElements items = build_items_({ix, ix + 1}, window, app);
  if (items.empty()) return {};
  return items.back().layout_as_root(geometry::AvailableSpace::min_size(), window, app);
}

zuda::element::LayoutRequest<VirtualList::RequestLayoutState> VirtualList::request_layout(
    const zuda::element::UniqueElementId* id, zuda::window::Window& window, zuda::app::App& app) {
  VirtualListFrameState frame;
  const zuda::layout::LayoutId layout_id = interactivity_.request_layout(
      id, window, app, [&](const zuda::style::Style& style, zuda::window::Window& window, zuda::app::App& app) {
        const Pixels gap = gap_along(style, axis_, window);
        return zuda::window::with_required_element_state<ElementState, VirtualList>(
            id, window, [&](std::optional<ElementState> previous, zuda::window::Window& window) {
              ElementState state = previous ? std::move(*previous) : ElementState{};
              // The slots are rebuilt when the sizes differ from those stored. A fresh state has
              // no sizes while item_sizes_ is never null, so the first frame always builds a
              // layout, which prepaint dereferences unchecked.
              if (!same_item_sizes(state.item_sizes, item_sizes_)) {
                state.item_sizes = item_sizes_;
                state.layout = std::make_shared<const SlotLayout>(compute_slot_layout(*item_sizes_, axis_, gap));
              }
              // The items are no layout children of the box.
              const zuda::layout::LayoutId node = window.with_text_style(text_to_push(style), [&] {
                return window.request_layout(style, std::span<const zuda::layout::LayoutId>(), app);
              });
              // The frame gets a copy and the element state keeps the original; both point to the
              // same immutable slots, so no slot is copied.
              frame.state = state;
              return std::pair(node, std::move(state));
            });
      });
  return {layout_id, std::move(frame)};
}

VirtualList::PrepaintState VirtualList::prepaint(const zuda::element::UniqueElementId* id,
                                                 const Bounds<Pixels>& bounds, RequestLayoutState& frame,
                                                 zuda::window::Window& window, zuda::app::App& app) {
  const Size<Pixels> measured = compute_first_item_size(window, app);
  const zuda::style::Style style = interactivity_.compute_style(id, nullptr, window, app);
  const Edges<Pixels> border = style.border_widths.to_pixels(window.rem_size());
  // Fractional padding is resolved against the list's own bounds, which are known only from this
  // phase on.
  const Edges<Pixels> padding = style.padding.to_pixels(
      Size<geometry::AbsoluteLength>{bounds.size.width, bounds.size.height}, window.rem_size());
  const bool horizontal = geometry::is_horizontal(axis_);
  const Pixels horizontal_insets = border.left + padding.left + border.right + padding.right;
  const Pixels vertical_insets = border.top + padding.top + border.bottom + padding.bottom;
  const Pixels along_insets = horizontal ? horizontal_insets : vertical_insets;
  const Pixels across_insets = horizontal ? vertical_insets : horizontal_insets;
  const SlotLayout& layout = *frame.state.layout;

  // Along the axis the content is every slot; across it, the measured item
  // with the insets it sits between, or the inner size when that is larger.
  const Pixels content_along = layout.total_length + along_insets;
  // With a box 200 across, insets of 20 and a sample of 250, this picks the larger of 180 and 270.
  const Pixels content_across =
      larger_or_first(across(bounds.size, axis_) - across_insets, across(measured, axis_) + across_insets);
  const Size<Pixels> content_size =
      horizontal ? Size<Pixels>{content_along, content_across} : Size<Pixels>{content_across, content_along};

  // Without a handle of its owner's the list scrolls nothing: it shows its
  // first items this frame and the next.
  if (!interactivity_.scroll_handle) interactivity_.scroll_handle = zuda::components::ScrollHandle();
  const zuda::components::ScrollHandle handle = *interactivity_.scroll_handle;

  return interactivity_.prepaint(
      id, bounds, content_size, window, app,
      [&](const zuda::style::Style&, Point<Pixels>, const std::optional<zuda::hitbox::Hitbox>& hitbox,
          zuda::window::Window& window, zuda::app::App& app) {
        // The vertical padding stays inside: items are placed below the top one.
        const Bounds<Pixels> inner{
            {bounds.origin.x + border.left + padding.left, bounds.origin.y + border.top},
            {bounds.size.width - border.left - padding.left - border.right - padding.right,
             bounds.size.height - border.top - border.bottom}};
        Point<Pixels> offset = handle.offset();
        // A reference into the local point: the correction below changes only the component along
        // the axis, and the handle's own offset is not written here.
        Pixels& offset_along = horizontal ? offset.x : offset.y;
        // With an inner extent of 100 and content of 300 the lowest offset is -200, so -250
        // becomes -200. This matters when the content has shrunk since the last scroll.
        offset_along = placement_offset(offset_along, along(inner.size, axis_), content_along);
        // The hitbox is still returned for an empty list, and the builder is not called.
        if (item_count_ == 0) return hitbox;

        // With slots of 20, no padding, an offset of -50 and a viewport of 100, item 2 is the
        // first to end past 50 and item 7 the first to end past 150. One more is added after it,
        // so the range is 2 up to but not including 9.
        const xstd::Range range =
            items_in_view(layout, offset_along, horizontal ? padding.left : padding.top, along(inner.size, axis_));
        ItemElements items = build_items_(range, window, app);

        window.with_content_mask(zuda::hitbox::ContentMask{bounds}, [&] {
          std::size_t ix = range.start;
          for (zuda::element::AnyElement& item : items) {
            // A builder may return more items than asked for; the surplus is dropped, which also
            // keeps ix within the slots. If it returns fewer, only those are placed.
            if (ix == range.end) break;
            // Deep in a long list the origin and the offset nearly cancel:
            // sum them first.
            const Pixels from_start = Pixels::from_f64(static_cast<double>(layout.origins[ix].value) +
                                                       static_cast<double>(offset_along.value));
            const Pixels slot = layout.slots[ix];
            // The offset across the axis applies to every item alike, so the list moves as one
            // when scrolled sideways to its axis.
            const Point<Pixels> origin =
                horizontal ? Point<Pixels>{inner.origin.x + from_start, inner.origin.y + padding.top + offset.y}
                           : Point<Pixels>{inner.origin.x + offset.x, inner.origin.y + padding.top + from_start};
            // Along the axis the item is offered its slot, which includes the gap after it for all
            // but the last item of the list.
            const Size<Pixels> space =
                horizontal ? Size<Pixels>{slot, inner.size.height} : Size<Pixels>{inner.size.width, slot};
            (void)item.layout_as_root(geometry::AvailableSpace::definite_size(space), window, app);
            (void)item.prepaint_at(origin, window, app);
            // Stored only once laid out and placed, because paint must draw these same elements
            // rather than build new ones.
            frame.items.push_back(std::move(item));
            ++ix;
          }
        });
        return hitbox;
      });
}

void VirtualList::paint(const zuda::element::UniqueElementId* id, const Bounds<Pixels>& bounds,
                        RequestLayoutState& frame, PrepaintState& hitbox, zuda::window::Window& window,
                        zuda::app::App& app) {
  interactivity_.paint(id, bounds, hitbox, window, app,
                       [&](const zuda::style::Style&, zuda::window::Window& window, zuda::app::App& app) {
                         // Items are painted in index order, so where two overlap the later one
                         // lies on top.
                         for (zuda::element::AnyElement& item : frame.items) item.paint(window, app);
                       });
}

}  // namespace headless::virtual_list
