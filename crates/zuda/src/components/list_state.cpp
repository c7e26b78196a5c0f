/*
 * Keeps the scroll position and measured item heights of a list that renders little beyond its
 * viewport. The position is an anchor, an item index plus pixels into that item, and a sum tree of
 * items converts between anchors and pixel heights. A prepaint measures items around the anchor,
 * writes their sizes back, places the visible ones and, if an item asks to be revealed, repeats
 * once from a new anchor. Wheel and scrollbar input then move the anchor using the heights, bounds
 * and padding that pass left behind. Copies of the state share one borrow-checked inner object.
 */
#include "zuda/components/list_state.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <expected>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "geometry/available_space.h"
#include "sum_tree/sum_tree.h"
#include "xlog/fatal.h"
#include "zuda/app/app.h"
#include "zuda/hitbox/hitbox.h"
#include "zuda/window/window.h"

namespace zuda::components {

namespace {

using geometry::Bounds;
using geometry::Edges;
using geometry::Pixels;
using geometry::Point;
using geometry::px;
using geometry::Size;

// A position in the items tree, in items and in measured height, ordered
// by one of the two: `Count` searches by item, `Height` by height.
enum class OrderedBy { Items, Height };

// Both totals accumulate whichever one is searched, so a search by height also yields the item
// index, and a search by item the height before it. Comparison looks at one field: `Count{5}`
// matches five items whatever their height.
template <OrderedBy order>
struct ItemPosition {
  std::size_t items = 0;
  Pixels height{};

  ItemPosition& operator+=(const ListItemSummary& summary) {
    items += summary.count;
    height += summary.height;
    return *this;
  }
  friend bool operator==(const ItemPosition& a, const ItemPosition& b) { return (a <=> b) == 0; }
  friend std::strong_ordering operator<=>(const ItemPosition& a, const ItemPosition& b) {
    if constexpr (order == OrderedBy::Items) return a.items <=> b.items;
    return a.height <=> b.height;
  }
};

using Count = ItemPosition<OrderedBy::Items>;
using Height = ItemPosition<OrderedBy::Height>;

using Items = sum_tree::SumTree<ListItem>;

// A NaN in `a` is returned, because the comparison is then false.
Pixels max_px(Pixels a, Pixels b) { return a.value < b.value ? b : a; }

// The item at `ix`, which must exist.
const ListItem& item_at(const Items& items, std::size_t ix) {
  auto cursor = items.cursor<Count>();
  // The right bias steps past the boundary: `Count{3}` lands on item 3, not on item 2, which ends
  // there.
  cursor.seek(Count{ix}, sum_tree::Bias::Right);
  return *cursor.item();
}

}  // namespace

// ---- ListOffset, ListItem ----

std::string ListOffset::debug_text() const {
  return fmt::format("ListOffset {{ item_ix: {}, offset_in_item: {:?} }}", item_ix, offset_in_item);
}

// Merges the summaries of neighbouring runs of items. Heights cover measured items, and the focus
// flag tells whether a scan for a focused item can find anything.
ListItemSummary& ListItemSummary::operator+=(const ListItemSummary& more) {
  count += more.count;
  measured_count += more.measured_count;
  unmeasured_count += more.unmeasured_count;
  height += more.height;
  has_focus_handles = has_focus_handles || more.has_focus_handles;
  return *this;
}

ListItem ListItem::unmeasured(std::optional<focus::FocusHandle> focus_handle) {
  return ListItem(std::nullopt, std::move(focus_handle));
}

ListItem ListItem::measured(Size<Pixels> size, std::optional<focus::FocusHandle> focus_handle) {
  return ListItem(size, std::move(focus_handle));
}

// An unmeasured item counts as an item but adds no height, so height totals grow as items get
// measured.
ListItemSummary ListItem::summary() const {
  return {.count = 1,
          .measured_count = size_ ? 1u : 0u,
          .unmeasured_count = size_ ? 0u : 1u,
          .height = size_ ? size_->height : Pixels{},
          .has_focus_handles = focus_handle_.has_value()};
}

// ---- The shared state ----

class ListState::Inner {
 public:
  Inner(ListGravity gravity, Pixels overdraw) : overdraw_(overdraw), gravity_(gravity) {}

  std::size_t item_count() const { return items_.summary().count; }
  Pixels total_height() const { return items_.summary().height; }
  const std::optional<ListOffset>& logical_scroll_top() const { return logical_scroll_top_; }
  void set_logical_scroll_top(ListOffset anchor) { logical_scroll_top_ = anchor; }
  const std::optional<Bounds<Pixels>>& last_layout_bounds() const { return last_layout_bounds_; }

  // Replaces items [start, end) with one unmeasured item per handle, then adjusts the anchor so
  // that the same content stays in view where it survives.
  void splice(std::size_t start, std::size_t end, std::span<const std::optional<focus::FocusHandle>> focus_handles) {
    // `end` is clamped first, then `start` to it: in a list of 10, (8, 20) becomes (8, 10), and a
    // start past the end turns into a plain insertion.
    end = std::min(end, item_count());
    start = std::min(start, end);
    auto [before, rest] = items_.split(Count{start}, sum_tree::Bias::Right);
    // `rest` begins at `start`, so the split point is counted from there.
    auto [removed, after] = rest.split(Count{end - start}, sum_tree::Bias::Right);
    std::vector<ListItem> inserted;
    inserted.reserve(focus_handles.size());
    for (const auto& handle : focus_handles) inserted.push_back(ListItem::unmeasured(handle));
    before.append(Items::from_items(inserted));
    before.append(std::move(after));
    items_ = std::move(before);

    // With no anchor the list rests at its gravity's end, which needs no adjusting.
    if (!logical_scroll_top_) return;
    ListOffset& anchor = *logical_scroll_top_;
    if (anchor.item_ix >= start && anchor.item_ix < end) {
      // The anchored item is gone, so its pixel offset means nothing for what replaced it.
      anchor = {start, px(0)};
    } else if (anchor.item_ix >= end) {
      // Replacing items 2 to 4 with one new item moves an anchor at 7 to 7 - 3 + 1 = 5. Inserting
      // exactly at the anchor also shifts it, so new items go above the one being shown.
      anchor.item_ix = anchor.item_ix - (end - start) + focus_handles.size();
    }
  }

  // Every item unmeasured again, keeping its focus handle.
  void forget_heights() {
    if (items_.summary().measured_count == 0) return;
    std::vector<ListItem> items;
    items.reserve(item_count());
    for (const ListItem& item : items_) items.push_back(ListItem::unmeasured(item.focus_handle()));
    items_ = Items::from_items(items);
  }

  // The effective anchor: the logical one, else the gravity's resting place.
  ListOffset scroll_top() const {
    if (logical_scroll_top_) return *logical_scroll_top_;
    // The bottom resting place is one past the last item; `layout_items` finds nothing there and
    // fills upwards.
    return gravity_ == ListGravity::Top ? ListOffset{} : ListOffset{item_count(), px(0)};
  }

  // The measured height of the items before `item_ix` (all of them past the end).
  Pixels height_before(std::size_t item_ix) const {
    if (item_ix >= item_count()) return total_height();
    auto cursor = items_.cursor<Count>();
    cursor.seek(Count{item_ix}, sum_tree::Bias::Right);
    // The cursor's start is the sum of what precedes the item, with unmeasured items counting as
    // 0.
    return cursor.start().height;
  }

  // The stored size of the item at `ix`, which must exist.
  std::optional<Size<Pixels>> item_size(std::size_t ix) const { return item_at(items_, ix).size(); }

  // Content height plus vertical padding, beyond `viewport_height`.
  Pixels scroll_max(Pixels content_height, Pixels viewport_height) const {
    const Edges<Pixels> padding = last_padding_.value_or(Edges<Pixels>{});
    // Content of 1000 with padding 10 and 10 in a 400 viewport gives 620. Content that fits gives
    // 0.
    return max_px(px(0), content_height + padding.top + padding.bottom - viewport_height);
  }

  // During a scrollbar drag the height from its start is used, so the range stays fixed while
  // newly measured items add to the total.
  Size<Pixels> max_offset() const {
    const Pixels height = last_layout_bounds_ ? last_layout_bounds_->size.height : px(0);
    return {px(0), scroll_max(drag_start_height_.value_or(total_height()), height)};
  }

  // The height gained since the drag began: 1000 then and 1200 now gives 200.
  Pixels drag_offset() const { return drag_start_height_ ? total_height() - *drag_start_height_ : px(0); }

  // How far the top of the visible area is into the content. A
  // bottom-gravity list following its end shows the last of it, not the
  // end itself: the content is drawn against the list's bottom edge.
  Pixels visible_top() const {
    if (!logical_scroll_top_ && gravity_ == ListGravity::Bottom) {
      return scroll_max(total_height(), last_layout_bounds_ ? last_layout_bounds_->size.height : px(0));
    }
    const ListOffset anchor = scroll_top();
    return height_before(anchor.item_ix) + anchor.offset_in_item;
  }

  // Negative like other scroll offsets, with the growth during a drag taken out: a visible top of
  // 500 after growth of 200 reports -300.
  Point<Pixels> scroll_px_offset_for_scrollbar() const { return {px(0), -(visible_top() - drag_offset())}; }

  void set_offset_from_scrollbar(Point<Pixels> offset) {
    if (!last_layout_bounds_) return;
    const Pixels max = scroll_max(total_height(), last_layout_bounds_->size.height);
    // Undoes the conversion above: -300 with growth of 200 becomes |-300 - 200| = 500. The limit
    // uses the current total height, not the one from the drag's start.
    scroll_to(std::min(max_px((offset.y - drag_offset()).abs(), px(0)), max), max);
  }

  // Starts from the anchor passed in, not the current one, so a caller can apply a growing delta
  // to the same frame repeatedly. A negative delta moves down: a top of 120 with -30 becomes 150.
  void scroll(const ListOffset& scroll_top, Pixels height, Point<Pixels> delta) {
    const Pixels max = scroll_max(total_height(), height);
    const Pixels old_top = height_before(scroll_top.item_ix) + scroll_top.offset_in_item;
    scroll_to(std::min(max_px(old_top - delta.y, px(0)), max), max);
  }

  void drag_started() { drag_start_height_ = total_height(); }
  void drag_ended() { drag_start_height_.reset(); }

  void remember_prepaint(const Bounds<Pixels>& bounds, const Edges<Pixels>& padding) {
    last_layout_bounds_ = bounds;
    last_padding_ = padding;
  }

  ListLayoutResult layout_items(Pixels available_width, Pixels available_height, const Edges<Pixels>& padding,
                                ListItemRenderer& render_item, window::Window& window, app::App& app);

 private:
  // Anchors the list `top` pixels into its content; the very end of a
  // bottom-gravity list follows the end instead.
  void scroll_to(Pixels top, Pixels max) {
    // The equality is reached because callers cap `top` at this same `max`. With no anchor, items
    // added later keep the list at its end.
    if (gravity_ == ListGravity::Bottom && top == max) {
      logical_scroll_top_.reset();
      return;
    }
    if (std::isnan(top.value)) xlog::fatal("list height search for NaN");
    auto cursor = items_.cursor<Height>();
    // With items 50 high, a top of 120 gives item 2 at offset 20. Exactly 100 gives item 2 at
    // offset 0, not the end of item 1.
    cursor.seek(Height{0, top}, sum_tree::Bias::Right);
    logical_scroll_top_ = ListOffset{cursor.start().items, top - cursor.start().height};
  }

  // Empty while the list rests at its gravity's end.
  std::optional<ListOffset> logical_scroll_top_;
  // Set for the length of a scrollbar drag.
  std::optional<Pixels> drag_start_height_;
  Items items_;
  // Empty until the first prepaint has finished; scrollbar input is ignored before then.
  std::optional<Bounds<Pixels>> last_layout_bounds_;
  std::optional<Edges<Pixels>> last_padding_;
  // How many pixels beyond the viewport are measured ahead, above and below.
  Pixels overdraw_;
  ListGravity gravity_;
};

// Measures one unbroken run of items around the anchor, in three steps: down from it, up if the
// list is not filled, then up again for overdraw. The run replaces the same items in the tree, and
// the result holds the elements to show with the anchor they start from.
ListLayoutResult ListState::Inner::layout_items(Pixels available_width, Pixels available_height,
                                                const Edges<Pixels>& padding, ListItemRenderer& render_item,
                                                window::Window& window, app::App& app) {
  // Reads go to this copy, and `items_` is replaced in one step once the run is complete.
  const Items snapshot = items_;
  // Items get the list's width and choose their own height.
  const Size<geometry::AvailableSpace> space{available_width, geometry::AvailableSpace::min_content()};
  const auto render = [&](std::size_t ix) {
    element::AnyElement element = render_item(ix, window, app);
    const Size<Pixels> size = element.layout_as_root(space, window, app);
    return ItemLayout{ix, std::move(element), size};
  };
  const auto holds_focus = [&](const ListItem& item) {
    return item.focus_handle_ref() && item.focus_handle_ref()->focus_id().contains_focused(window, app);
  };

  // Must stay contiguous and in item order: the write-back replaces as many items as it holds,
  // starting at `first_measured_ix`. Items are therefore added at either end, never skipped.
  std::deque<ListItem> measured;
  ListLayoutResult result;
  Pixels rendered_height = padding.top;
  ListOffset scroll_top = this->scroll_top();
  bool rendered_focused_item = false;

  // From the anchor's item down, through the visible height and the overdraw
  // band. Whatever the band, the measured run reaches past the bottom edge:
  // the wheel and the scrollbar can only move into measured content.
  auto cursor = snapshot.cursor<Count>();
  cursor.seek(Count{scroll_top.item_ix}, sum_tree::Bias::Right);
  for (std::size_t ix = scroll_top.item_ix; const ListItem* item = cursor.item(); ++ix, cursor.next()) {
    // The part of the content below the list's top edge. With padding 10, offset 30 and one item
    // of 100, that is 80.
    const Pixels visible_height = rendered_height - scroll_top.offset_in_item;
    // With no overdraw and items ending exactly at 400 in a 400 viewport, the second test lets one
    // more item be measured.
    if (visible_height >= available_height + overdraw_ && visible_height > available_height) break;
    const bool visible = visible_height < available_height;
    Size<Pixels> size{};
    // Visible items are rendered on each pass because their elements are needed. In the overdraw
    // band a known size is enough, and an element rendered just for its size is dropped.
    if (!item->size() || visible) {
      ItemLayout layout = render(ix);
      size = layout.size;
      if (visible) {
        rendered_focused_item = rendered_focused_item || holds_focus(*item);
        result.item_layouts.push_back(std::move(layout));
      }
    } else {
      size = *item->size();
    }
    rendered_height += size.height;
    result.max_item_width = max_px(result.max_item_width, size.width);
    measured.push_back(ListItem::measured(size, item->focus_handle()));
  }
  rendered_height += padding.bottom;

  // The items from the anchor down do not fill the list: fill it upwards.
  if (rendered_height - scroll_top.offset_in_item < available_height) {
    std::size_t top_ix = scroll_top.item_ix;
    // The offset is left out here because the list may first use up the hidden part of the
    // anchor's item: 420 rendered with offset 50 in a 400 viewport needs no further item, just an
    // offset of 20.
    while (rendered_height < available_height && top_ix > 0) {
      --top_ix;
      const ListItem& item = item_at(snapshot, top_ix);
      ItemLayout layout = render(top_ix);
      rendered_height += layout.size.height;
      rendered_focused_item = rendered_focused_item || holds_focus(item);
      measured.push_front(ListItem::measured(layout.size, item.focus_handle()));
      result.item_layouts.push_front(std::move(layout));
    }
    // A bottom list of 150 px items in a 400 viewport, without padding, takes three, reaching 450,
    // and starts 50 into the third from the end. If the items run out at 300, the offset is -100.
    scroll_top = {top_ix, rendered_height - available_height};
    if (gravity_ == ListGravity::Top) {
      // A top list that is too short stays at the top. A bottom list keeps the negative offset,
      // which pushes its items down to the bottom edge.
      scroll_top.offset_in_item = max_px(scroll_top.offset_in_item, px(0));
      logical_scroll_top_ = scroll_top;
    } else {
      logical_scroll_top_.reset();
    }
  }

  // Measure (without showing) the overdraw band above the anchor, and past
  // the top edge whatever the band, for the same reason.
  std::size_t first_measured_ix = scroll_top.item_ix;
  // The anchor's hidden pixels already count as overdraw. With offset 30, overdraw 100 and items
  // of 50, the loop goes 30, 80, 130 and measures two items.
  Pixels leading_overdraw = scroll_top.offset_in_item;
  while ((leading_overdraw < overdraw_ || leading_overdraw <= px(0)) && first_measured_ix > 0) {
    --first_measured_ix;
    const ListItem& item = item_at(snapshot, first_measured_ix);
    const Size<Pixels> size = item.size() ? *item.size() : render(first_measured_ix).size;
    leading_overdraw += size.height;
    measured.push_front(ListItem::measured(size, item.focus_handle()));
  }

  // Write the measured run back; the items around it keep their nodes.
  auto [before, rest] = snapshot.split(Count{first_measured_ix}, sum_tree::Bias::Right);
  // With 8 sizes measured from item 5, items 5 to 12 are the ones replaced.
  auto [replaced, after] = rest.split(Count{measured.size()}, sum_tree::Bias::Right);
  before.append(Items::from_items(measured));
  before.append(std::move(after));
  items_ = std::move(before);

  // A focused item scrolled out of view is rendered all the same, after the
  // visible ones, so keyboard input keeps reaching it.
  if (!rendered_focused_item && items_.summary().has_focus_handles && window.focused()) {
    std::size_t ix = 0;
    for (const ListItem& item : items_) {
      if (holds_focus(item)) {
        result.item_layouts.push_back(render(ix));
        break;
      }
      ++ix;
    }
  }

  // Returned because it may differ from the stored anchor, which is empty for a list following its
  // end.
  result.scroll_top = scroll_top;
  return result;
}

// ---- ListState ----

ListState::ListState(std::size_t item_count, ListGravity gravity, Pixels overdraw)
    : state_(std::make_shared<util::BorrowCell<Inner>>(gravity, overdraw)) {
  splice(0, 0, item_count);
}

// Items added this way carry no focus handle, so they are not kept rendered once scrolled away.
void ListState::splice(std::size_t start, std::size_t end, std::size_t count) {
  const std::vector<std::optional<focus::FocusHandle>> none(count);
  splice_focusable(start, end, none);
}

void ListState::splice_focusable(std::size_t start, std::size_t end,
                                 std::span<const std::optional<focus::FocusHandle>> focus_handles) {
  state_->borrow_mut()->splice(start, end, focus_handles);
}

std::size_t ListState::item_count() const { return state_->borrow()->item_count(); }
std::optional<ListOffset> ListState::logical_scroll_top() const { return state_->borrow()->logical_scroll_top(); }

Point<Pixels> ListState::scroll_px_offset_for_scrollbar() const {
  return state_->borrow()->scroll_px_offset_for_scrollbar();
}

void ListState::set_offset_from_scrollbar(Point<Pixels> offset) {
  state_->borrow_mut()->set_offset_from_scrollbar(offset);
}

Size<Pixels> ListState::max_offset() const { return state_->borrow()->max_offset(); }

Bounds<Pixels> ListState::viewport() const { return state_->borrow()->last_layout_bounds().value_or(Bounds<Pixels>{}); }

// Equal means sharing the same inner state, not having equal contents.
bool operator==(const ListState& a, const ListState& b) { return a.state_ == b.state_; }

void ListState::drag_started() { state_->borrow_mut()->drag_started(); }
void ListState::drag_ended() { state_->borrow_mut()->drag_ended(); }

void ListState::scroll(xstd::Badge<List>, const ListOffset& scroll_top, Pixels height, Point<Pixels> delta,
                       entity::EntityId view, window::Window& window) const {
  state_->borrow_mut()->scroll(scroll_top, height, delta);
  // Comes after the statement holding the borrow has ended, so the state is free again by then.
  window.invalidator().invalidate_scrolled_view(view);
}

// Runs the layout pass for a frame and returns the placed items. The bounds and padding are
// remembered at the end, for later scrolling and for the width check on the next call.
ListLayoutResult ListState::prepaint_items(xstd::Badge<List>, const Bounds<Pixels>& bounds,
                                           const Edges<Pixels>& padding, ListItemRenderer& render_item,
                                           window::Window& window, app::App& app) const {
  {
    auto inner = state_->borrow_mut();
    const auto& last = inner->last_layout_bounds();
    // Item heights depend on the width, so a new width discards them. The negated equality also
    // treats a NaN width as changed.
    if (!last || !(last->size.width.value == bounds.size.width.value)) inner->forget_heights();
  }

  // Lays the items out and prepaints those shown, as one transaction of the
  // window. An item that asks to be revealed outside the list fails the
  // pass with the anchor that reveals it.
  const auto place = [&](bool allow_autoscroll) {
    return window.transact([&](window::Window& window) -> std::expected<ListLayoutResult, ListOffset> {
      // The state stays mutably borrowed while `render_item` runs in here, so that callback must
      // not use this list's state.
      ListLayoutResult layout = state_->borrow_mut()->layout_items(bounds.size.width, bounds.size.height, padding,
                                                                   render_item, window, app);
      // Only requests made by this list's own items count.
      (void)window.take_autoscroll();
      // With no room inside the padding nothing is shown, but the sizes measured above are kept.
      // The negated test also covers NaN.
      if (!(bounds.size.height > padding.top + padding.bottom)) {
        layout.item_layouts.clear();
        return layout;
      }
      const Pixels top = bounds.origin.y;
      const Pixels bottom = bounds.origin.y + bounds.size.height;
      // With the list at 100, padding 10 and offset 30, the first item starts at 80, 20 px above
      // the list's edge.
      Point<Pixels> origin{bounds.origin.x, top + padding.top - layout.scroll_top.offset_in_item};
      for (ItemLayout& item : layout.item_layouts) {
        window.with_content_mask(hitbox::ContentMask{bounds}, [&] { item.element.prepaint_at(origin, window, app); });
        if (allow_autoscroll) {
          // Taken after each item, so a request is matched to the item that made it.
          if (const auto requested = window.take_autoscroll()) {
            const Pixels requested_top = requested->origin.y;
            const Pixels requested_bottom = requested->origin.y + requested->size.height;
            // With the item at 80 and the request at 90, the new anchor is 10 px into the item,
            // which puts the request just below the top padding. This test comes first, so a
            // request overflowing both edges is aligned at its top.
            if (requested_top < top) return std::unexpected(ListOffset{item.index, requested_top - origin.y});
            if (requested_bottom > bottom) {
              // The distance passed is the room left above the item once the request's end touches
              // the bottom padding: 380 px inside, with the request ending 100 px into the item,
              // leaves 280.
              return std::unexpected(
                  anchor_revealing(item.index, bounds.size.height - padding.top - padding.bottom -
                                                   (requested_bottom - origin.y),
                                   bounds.size.width, render_item, window, app));
            }
          }
        }
        origin.y += item.size.height;
      }
      return layout;
    });
  };

  auto placed = place(true);
  if (!placed) {
    state_->borrow_mut()->set_logical_scroll_top(placed.error());
    // The second pass ignores reveal requests, so it cannot fail. That ends the retry and makes
    // the dereference below valid.
    placed = place(false);
  }
  state_->borrow_mut()->remember_prepaint(bounds, padding);
  return *std::move(placed);
}

// Walks up from the item until those above it fill `remaining`. With 280 left and items of 100 it
// goes 180, 80, -20, and so anchors three items up at offset 20.
ListOffset ListState::anchor_revealing(std::size_t item_ix, Pixels remaining, Pixels width,
                                       ListItemRenderer& render_item, window::Window& window, app::App& app) const {
  const Size<geometry::AvailableSpace> space{width, geometry::AvailableSpace::min_content()};
  while (remaining > px(0) && item_ix > 0) {
    --item_ix;
    // The borrow ends with this statement, before `render_item` may run. A size measured here is
    // used for the sum and not stored.
    std::optional<Size<Pixels>> size = state_->borrow()->item_size(item_ix);
    if (!size) size = render_item(item_ix, window, app).layout_as_root(space, window, app);
    remaining -= size->height;
  }
  // A negative `remaining` from the start skips the loop and anchors inside the item itself.
  // Running out of items leaves it at 0 or above and anchors at the very top.
  return {item_ix, remaining < px(0) ? -remaining : px(0)};
}

}  // namespace zuda::components
