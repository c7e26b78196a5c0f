/*
 * Shows a long list of equally high items while building only those in view. One sample item is
 * measured, and its height times the count stands for the whole content. Layout uses that for the
 * list's natural size unless the size comes from the style; prepaint measures again, corrects the
 * scroll offset, renders the visible range and stores the placed elements in the frame, from which
 * paint draws them. The list must have a scroll offset, so it needs its id and scrolling vertical
 * overflow.
 */
#include "zuda/components/uniform_list.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "geometry/available_space.h"
#include "phase_forms.h"
#include "xlog/fatal.h"
#include "zuda/element/window_seam.h"
#include "zuda/window/paint_context.h"

namespace zuda::components {

namespace {

using geometry::Bounds;
using geometry::Edges;
using geometry::Pixels;
using geometry::Point;
using geometry::Size;

using detail::text_to_push;

// An index from a floored or ceiled quotient: negative and NaN become 0,
// anything past the index range the largest index.
std::size_t saturating_index(double value) {
  // Written as a negated comparison so that NaN, for which each comparison is false, also gives 0.
  if (!(value > 0.0)) return 0;
  constexpr auto kMax = std::numeric_limits<std::size_t>::max();
  // Converting a double beyond the index range to an integer is undefined, so such values,
  // infinity included, are caught before the cast.
  if (value >= static_cast<double>(kMax)) return kMax;
  return static_cast<std::size_t>(value);
}

// `bounds` less `inset` on every side.
Bounds<Pixels> shrink(const Bounds<Pixels>& bounds, const Edges<Pixels>& inset) {
  return {{bounds.origin.x + inset.left, bounds.origin.y + inset.top},
          {bounds.size.width - inset.left - inset.right, bounds.size.height - inset.top - inset.bottom}};
}

// The items that meet the padded area at vertical offset `offset_y`: from
// the one cut by the top edge (the top padding band included) to the one
// cut by the bottom edge, never past `count`. A zero item height gives
// every item.
xstd::Range visible_range(Pixels offset_y, Pixels padding_top, Pixels padded_height, Pixels item_height,
                          std::size_t count) {
  const double height = item_height.value;
  // With no padding, a height of 100, items 20 high and an offset of -50, last is ceil(150 / 20) =
  // 8 and first is floor(50 / 20) = 2. Items 2 to 7 are rendered, the first and last of them
  // partly cut off.
  const std::size_t last =
      std::min(saturating_index(std::ceil((padded_height - offset_y).value / height)), count);
  // Never an inverted range, whatever the offset and padding.
  const std::size_t first = std::min(saturating_index(std::floor(-(offset_y + padding_top).value / height)), last);
  return {first, last};
}

}  // namespace

UniformList::UniformList(element::ElementId id, std::size_t item_count, ItemRenderer render_items)
    : item_count_(item_count), render_items_(std::move(render_items)) {
  interactivity_.element_id = std::move(id);
  // Vertical scrolling is on from the start because prepaint cannot work without a scroll offset.
  interactivity_.style().overflow.y = xlayout::Overflow::Scroll;
}

Size<Pixels> UniformList::measure_item(window::Window& window, app::App& app) {
  if (item_count_ == 0) return {};
  // The sample index is capped at the last item, so lists shorter than kItemToMeasure still have
  // one to measure.
  const std::size_t ix = std::min(kItemToMeasure, item_count_ - 1);
  ItemElements items = render_items_({ix, ix + 1}, window, app);
  // The renderer may return nothing even for a valid index; the item then counts as having no
  // size.
  if (items.empty()) return {};
  return items.back().layout_as_root(geometry::AvailableSpace::min_size(), window, app);
}

element::LayoutRequest<UniformList::RequestLayoutState> UniformList::request_layout(const element::UniqueElementId* id,
                                                                                    window::Window& window,
                                                                                    app::App& app) {
  const layout::LayoutId layout_id = interactivity_.request_layout(
      id, window, app, [&](const style::Style& style, window::Window& window, app::App& app) {
        window::PaintContext& paint = window::paint_context(window);
        // The list's text refinement is in force while the sample is measured, so text that
        // inherits it is measured in the right font.
        return paint.with_text_style(text_to_push(style), [&] {
          // The style alone decides the size here, so no sample item is rendered in this phase.
          if (sizing_behavior_ == UniformListSizingBehavior::FromStyle) {
            return paint.request_layout(style, std::span<const layout::LayoutId>(), app);
          }
          const Size<Pixels> item = measure_item(window, app);
          // A thousand items 20 high give a natural height of 20000. The measure function below
          // captures this result, so it renders no items itself.
          const Size<Pixels> items{item.width, Pixels(item.height.value * static_cast<float>(item_count_))};
          return paint.request_measured_layout(
              style, [items](Size<std::optional<Pixels>> known, Size<geometry::AvailableSpace>, window::Window&,
                             app::App&) {
                return Size<Pixels>{known.width.value_or(items.width), known.height.value_or(items.height)};
              });
        });
      });
  return {layout_id, {}};
}

UniformList::PrepaintState UniformList::prepaint(const element::UniqueElementId* id, const Bounds<Pixels>& bounds,
                                                 RequestLayoutState& frame, window::Window& window, app::App& app) {
  // Computed ahead of the interactivity's own prepaint because the scrolled size passed to it
  // depends on the border and padding.
  const style::Style style = interactivity_.compute_style(id, nullptr, window, app);
  const Pixels rem_size = window::paint_context(window).rem_size();
  const Edges<Pixels> border = style.border_widths.to_pixels(rem_size);
  const Edges<Pixels> padding =
      style.padding.to_pixels(Size<geometry::AbsoluteLength>{bounds.size.width, bounds.size.height}, rem_size);
  const Bounds<Pixels> padded = shrink(bounds, {border.top + padding.top, border.right + padding.right,
                                                border.bottom + padding.bottom, border.left + padding.left});
  // Places the rows and sizes the content, so an item whose real height differs is still given a
  // slot of this height.
  const Pixels item_height = measure_item(window, app).height;
  const Pixels content_height(item_height.value * static_cast<float>(item_count_));
  const Size<Pixels> scrolled_size{padded.size.width, content_height};

  return interactivity_.prepaint(
      id, bounds, scrolled_size, window, app,
      [&](const style::Style&, Point<Pixels> offset, const std::optional<hitbox::Hitbox>& hitbox,
          window::Window& window, app::App& app) {
        if (!interactivity_.scroll_offset) {
          xlog::fatal("a uniform list needs a scroll offset: give it an id and keep its vertical overflow scrolling");
        }
        if (item_count_ == 0) return hitbox;

        // After the count shrank, the last item ends at the bottom rather
        // than above an empty band.
        const Pixels lowest = padded.size.height - content_height;
        // With 20 items 10 high in a view of 150, lowest is 150 - 200 = -50, so an offset of -850
        // left from a longer list becomes -50. The local copy places this frame's rows, and the
        // shared cell carries the correction on to later readers.
        if (offset.y.value != 0.0f && offset.y.value < lowest.value) {
          offset.y = lowest;
          interactivity_.scroll_offset->borrow_mut()->y = lowest;
        }

        const xstd::Range range = visible_range(offset.y, padding.top, padded.size.height, item_height, item_count_);
        ItemElements items = render_items_(range, window, app);

        // The mask is the full bounds rather than the padded area, so rows scrolled into the
        // padding band stay visible.
        window::paint_context(window).with_content_mask(hitbox::ContentMask{bounds}, [&] {
          std::size_t ix = range.start;
          for (element::AnyElement& item : items) {
            // Elements are matched to indices by their order, and surplus ones from the renderer
            // are dropped.
            if (ix == range.end) break;
            // Offset and item top nearly cancel deep in a long list: sum them first.
            const double from_padded_top =
                static_cast<double>(offset.y.value) + static_cast<double>(item_height.value) * static_cast<double>(ix);
            // With items 20 high and an offset of -2000, item 101 lies 2020 - 2000 = 20 below the
            // padded top. The sum is made in double and narrowed to float only once it is small.
            const Pixels top = padded.origin.y + Pixels(static_cast<float>(from_padded_top));
            (void)item.layout_as_root(geometry::AvailableSpace::definite_size({padded.size.width, item_height}),
                                      window, app);
            (void)item.prepaint_at({padded.origin.x + offset.x, top}, window, app);
            // The frame takes ownership, as paint needs the same elements that were laid out and
            // placed here.
            frame.items.push_back(std::move(item));
            ++ix;
          }
        });
        return hitbox;
      });
}

void UniformList::paint(const element::UniqueElementId* id, const Bounds<Pixels>& bounds, RequestLayoutState& frame,
                        PrepaintState& hitbox, window::Window& window, app::App& app) {
  // Only the rows that prepaint stored are drawn; an empty list has none, so just the element's
  // own decoration is painted.
  interactivity_.paint(id, bounds, hitbox, window, app, [&](const style::Style&, window::Window& window, app::App& app) {
    for (element::AnyElement& item : frame.items) item.paint(window, app);
  });
}

}  // namespace zuda::components
