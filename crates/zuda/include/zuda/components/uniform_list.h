#pragma once

// UniformList: a virtualised list whose items all share one height, such
// as the rows of a data grid. It measures one item, takes its height times
// the item count as the content height, and in every frame renders only the
// items that meet the visible area.
//
//   uniform_list("rows", rows.size(),
//                [&](xstd::Range range, Window&, App&) {
//                  std::vector<Div> out;
//                  for (std::size_t ix = range.start; ix < range.end; ++ix) out.push_back(row(ix));
//                  return out;
//                })
//       .track_scroll(handle.scroll_handle())
//       .size_full();
//
// It is an interactive element: its Interactivity gives it the hitbox,
// wheel scrolling (the list scrolls vertically from the start), a tracked
// ScrollHandle and the state styles. Its phases:
//
//   request_layout  one node from the style; the items are no layout
//                   children of it (inferring its size, item 0 is rendered
//                   and measured here too)
//   prepaint        item 0 rendered again and measured at min-content; the
//                   offset clamped against (padded width, item height ×
//                   count); after the count shrank, the offset pulled down
//                   so that the last item ends at the bottom; the visible
//                   range rendered, each item laid out at padded width ×
//                   item height and prepainted at its absolute place,
//                   inside the list's bounds as content mask
//   paint           the box and listeners around the items kept by prepaint
//
// The item renderer contract. The list calls its renderer only inside its
// prepaint (and, inferring its size, once in request_layout), and there at
// most twice: once with the one-item range of the measured item, once with
// the visible range; never for an empty list. For
// start..end it returns one element per index, item start first. The list
// pairs them with the indices by position and ignores a surplus on either
// side; when measuring it takes the last one. Only one item is measured, so
// every item has to lay out to that item's height. Nothing is cached
// between frames.
//
// Main thread only, rebuilt every frame; the scroll position lives in the
// interactivity's offset cell (the tracked handle's, when there is one).

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/size.h"
#include "xstd/range.h"
#include "xstd/shared_string.h"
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

namespace zuda::components {

// How a uniform list finds its own layout size.
enum class UniformListSizingBehavior {
  // From its style alone; the items do not size the list.
  FromStyle,
  // As wide as the measured item and as tall as all the items (its height
  // times the count), where the style leaves a side open: a list that sizes
  // its container, which may still shrink it and scroll.
  Infer,
};

// A uniform list's request-layout state: the items prepainted this frame,
// carried from prepaint to paint.
struct UniformListFrameState {
  util::SmallVec<element::AnyElement, 32> items;
};

class UniformList : public style::Styled<UniformList>,
                    public Interactive<UniformList>,
                    public StatefulInteractive<UniformList> {
 public:
  static constexpr std::string_view type_name = "zuda::components::uniform_list::uniform_list::UniformList";

  // What the renderer returns; 64 elements fit without allocating.
  using ItemElements = util::SmallVec<element::AnyElement, 64>;
  // `render(range, window, app)`: the elements of the items in `range`, in
  // index order.
  using ItemRenderer = xstd::UniqueFunction<ItemElements(xstd::Range range, window::Window& window, app::App& app)>;

  using RequestLayoutState = UniformListFrameState;
  // The hitbox prepaint inserted, if any.
  using PrepaintState = std::optional<hitbox::Hitbox>;

  template <typename Self>
  using StatefulBuilders = StatefulInteractiveBuilders<Self>;

  // Scrolls vertically; measures item 0.
  UniformList(element::ElementId id, std::size_t item_count, ItemRenderer render_items);

  Interactivity& interactivity() { return interactivity_; }
  const Interactivity& interactivity() const { return interactivity_; }
  style::StyleRefinement& style() { return interactivity_.style(); }

  UniformList with_sizing_behavior(UniformListSizingBehavior behavior) && {
    sizing_behavior_ = behavior;
    return std::move(*this);
  }

  // The size of the measured item laid out alone at min-content; (0, 0)
  // for an empty list or when the renderer returned nothing. Renders that
  // one item.
  geometry::Size<geometry::Pixels> measure_item(window::Window& window, app::App& app);

  // ---- Element ----
  std::optional<element::ElementId> element_id() const { return interactivity_.element_id; }
  element::LayoutRequest<RequestLayoutState> request_layout(const element::UniqueElementId* id, window::Window& window,
                                                            app::App& app);
  PrepaintState prepaint(const element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
                         RequestLayoutState& frame, window::Window& window, app::App& app);
  void paint(const element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
             RequestLayoutState& frame, PrepaintState& hitbox, window::Window& window, app::App& app);

 private:
  // The item whose size stands for every item.
  static constexpr std::size_t kItemToMeasure = 0;

  Interactivity interactivity_;
  std::size_t item_count_;
  ItemRenderer render_items_;
  UniformListSizingBehavior sizing_behavior_ = UniformListSizingBehavior::FromStyle;
};

// A list `id` of `item_count` items: `render_range(xstd::Range, Window&,
// App&)` returns any sequence of elements (anything IntoElement), which the
// list turns into AnyElements.
template <typename F>
UniformList uniform_list(xstd::SharedString id, std::size_t item_count, F render_range) {
  return UniformList(element::ElementId(std::move(id)), item_count,
                     [render_range = std::move(render_range)](xstd::Range range, window::Window& window,
                                                              app::App& app) mutable {
                       UniformList::ItemElements items;
                       for (auto&& item : std::invoke(render_range, range, window, app)) {
                         items.push_back(element::into_any_element(std::move(item)));
                       }
                       return items;
                     });
}

}  // namespace zuda::components
