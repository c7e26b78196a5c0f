#pragma once

// VirtualList: a long run of items along one axis, each of a size known in
// advance, of which only those the scroll offset brings into view (and one
// past the far edge) are built, laid out and painted. The data grid scrolls
// the cells of every row through one, one item per column:
//
//   virtual_list(row_ix, Axis::Horizontal, column_sizes,
//                [&](xstd::Range range, Window&, App&) { return cells(row_ix, range); })
//       .track_scroll(grid.horizontal_scroll_handle)
//       .size_full();
//
// The list owns no scroll position and draws no scrollbar: its owner scrolls
// it through the handle it tracks. Without a tracked handle it always shows
// its first items, whatever the wheel does.
//
// Phases (the element is rebuilt every frame; its ElementState is kept
// under its global id):
//   request_layout  the slots (each item's extent along the axis plus the
//                   style's gap, none after the last), their origins and
//                   the total length, recomputed only when the sizes list
//                   is another one with other contents; one childless node
//   prepaint        one item measured (compute_first_item_size); the
//                   content size reported to the interactivity; inside its
//                   prepaint (hitbox inserted, offset clamped) the range of
//                   items in view planned (item_plan.h), built with one
//                   builder call, each laid out as a root in its slot and
//                   prepainted at its origin under the list's bounds as
//                   content mask
//   paint           the box and its listeners (wheel scrolling among them)
//                   around the items, in the order they were prepainted
//
// The builder contract: it is called only inside prepaint, at most twice per
// frame (the measured item, then the range in view), never for an empty
// list. For start..end it returns the items in index order; they are paired
// with the indices by position, a surplus dropped, a shortfall leaving the
// last indices empty.
//
// Main thread only. The builder may update its owner's entity, so the owner
// must not be in an update while the list prepaints.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "geometry/axis.h"
#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/size.h"
#include "xstd/range.h"
#include "xstd/unique_function.h"
#include "zuda/components/interactive.h"
#include "zuda/components/interactivity.h"
#include "zuda/element/any_element.h"
#include "zuda/element/element.h"
#include "zuda/element/element_id.h"
#include "zuda/element/into_element.h"
#include "zuda/hitbox/hitbox.h"
#include "zuda/style/style.h"
#include "zuda/style/styled.h"
#include "zuda/util/small_vec.h"

namespace headless::virtual_list {

// The sizes of the items, one each, shared with the owner and never changed:
// a list built from the same pointer (or from equal contents) keeps its slots.
using ItemSizes = std::shared_ptr<const std::vector<geometry::Size<geometry::Pixels>>>;

// Where the items sit along the axis.
struct SlotLayout {
  // Per item: its extent along the axis, plus the gap unless it is the last.
  std::vector<geometry::Pixels> slots;
  // Per item: the sum of the slots before it.
  std::vector<geometry::Pixels> origins;
  // The sum of every slot.
  geometry::Pixels total_length{};
};

// What a list keeps from one frame to the next.
struct ElementState {
  static constexpr std::string_view type_name = "headless::components::virtual_list::xelement_state::ElementState";

  // The sizes the layout was computed from.
  ItemSizes item_sizes = std::make_shared<const std::vector<geometry::Size<geometry::Pixels>>>();
  // Shared, so the copy each frame hands to prepaint costs no copy of the slots.
  std::shared_ptr<const SlotLayout> layout = std::make_shared<const SlotLayout>();
};

// What request_layout hands to prepaint and paint.
struct VirtualListFrameState {
  // Filled by prepaint, in index order.
  zuda::util::SmallVec<zuda::element::AnyElement, 32> items;
  ElementState state;
};

class VirtualList : public zuda::style::Styled<VirtualList>,
                    public zuda::components::Interactive<VirtualList>,
                    public zuda::components::StatefulInteractive<VirtualList> {
 public:
  static constexpr std::string_view type_name = "headless::components::virtual_list::virtual_list::VirtualList";
  static constexpr std::string_view missing_id_message = "called `Option::unwrap()` on a `None` value";

  // What the builder returns; 64 elements fit without allocating.
  using ItemElements = zuda::util::SmallVec<zuda::element::AnyElement, 64>;
  // `build(range, window, app)`: the elements of the items in `range`, in index order.
  using ItemBuilder =
      xstd::UniqueFunction<ItemElements(xstd::Range range, zuda::window::Window& window, zuda::app::App& app)>;

  using RequestLayoutState = VirtualListFrameState;
  // The hitbox prepaint inserted, if any.
  using PrepaintState = std::optional<zuda::hitbox::Hitbox>;

  template <typename Self>
  using StatefulBuilders = zuda::components::StatefulInteractiveBuilders<Self>;

  // Full width and height of its parent, scrolling on both axes.
  VirtualList(zuda::element::ElementId id, geometry::Axis axis, ItemSizes item_sizes, ItemBuilder build_items);

  zuda::components::Interactivity& interactivity() { return interactivity_; }
  const zuda::components::Interactivity& interactivity() const { return interactivity_; }
  zuda::style::StyleRefinement& style() { return interactivity_.style(); }

  geometry::Axis axis() const { return axis_; }
  std::size_t item_count() const { return item_count_; }

  // The size of the item that stands for all of them across the axis: item
  // 1, or item 0 of a one-item list, laid out alone at min-content; (0, 0)
  // for an empty list or when the builder answers nothing. Builds that item.
  geometry::Size<geometry::Pixels> compute_first_item_size(zuda::window::Window& window, zuda::app::App& app);

  // ---- Element ----
  std::optional<zuda::element::ElementId> element_id() const { return interactivity_.element_id; }
  zuda::element::LayoutRequest<RequestLayoutState> request_layout(const zuda::element::UniqueElementId* id,
                                                                  zuda::window::Window& window, zuda::app::App& app);
  PrepaintState prepaint(const zuda::element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
                         RequestLayoutState& frame, zuda::window::Window& window, zuda::app::App& app);
  void paint(const zuda::element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
             RequestLayoutState& frame, PrepaintState& hitbox, zuda::window::Window& window, zuda::app::App& app);

 private:
  zuda::components::Interactivity interactivity_;
  geometry::Axis axis_;
  ItemSizes item_sizes_;
  std::size_t item_count_;
  ItemBuilder build_items_;
};

// A list `id` of one item per entry of `item_sizes` along `axis`:
// `build(xstd::Range, Window&, App&)` returns any sequence of elements (of
// anything IntoElement), which the list turns into AnyElements.
template <typename F>
VirtualList virtual_list(zuda::element::ElementId id, geometry::Axis axis, ItemSizes item_sizes, F build) {
  return VirtualList(std::move(id), axis, std::move(item_sizes),
                     [build = std::move(build)](xstd::Range range, zuda::window::Window& window,
                                                zuda::app::App& app) mutable {
                       VirtualList::ItemElements items;
                       for (auto&& item : std::invoke(build, range, window, app)) {
                         items.push_back(zuda::element::into_any_element(std::move(item)));
                       }
                       return items;
                     });
}

}  // namespace headless::virtual_list
