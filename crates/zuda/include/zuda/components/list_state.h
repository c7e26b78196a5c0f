#pragma once

// ListState: the model of a virtualised list whose items have different
// heights (a conversation's messages). It lives across frames, shared by
// every copy of the handle; the List element (list.h) is built from it each
// frame and renders only the items near the visible window.
//
// What it keeps:
//   - one ListItem per item, in a sum tree: the item's last measured size
//     (or none yet) and an optional focus handle. Heights are measured
//     lazily, when an item is shown or passed by the overdraw band, and kept
//     until the item is spliced or the list's width changes;
//   - the scroll anchor (logical scroll top): an item and a distance into
//     it, so the position survives items above it changing height. Empty is
//     the resting position of the list's gravity: the first item for Top,
//     the end for Bottom. A bottom-gravity list whose anchor is empty
//     follows its end as items are appended;
//   - the bounds and padding of the last prepaint, and the content height
//     at the start of a scrollbar drag.
//
// Life cycle in a frame: List::prepaint drops every height when the width
// changed, then lays the items out (the anchor's item forward, upwards when
// they do not fill the list, then the leading overdraw), writes the measured
// run back, and places the shown items. List::paint registers the wheel
// listener, which scrolls the state between frames and has the view drawn
// again; the view is not notified, as nothing the items read changed.
//
// Scrolling as a ScrollableHandle: the offset is the distance from the
// start of the content to the top of the visible area, negated; the
// maximum is the content's height plus the vertical padding, less the
// list's height. While a thumb drag runs, the height is the one the drag
// started with, so items measured meanwhile do not move the thumb.
//
// Main thread only. An item renderer that uses the same ListState while the
// list lays it out stops the program (the state is borrowed), and so does a
// height search for NaN.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "geometry/bounds.h"
#include "geometry/edges.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "geometry/size.h"
#include "xstd/badge.h"
#include "xstd/type_id.h"
#include "xstd/unique_function.h"
#include "zuda/components/scroll_handle.h"
#include "zuda/element/any_element.h"
#include "zuda/entity/entity_id.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/util/borrow_cell.h"

namespace zuda::components {

class List;

// Where a list's content rests when it does not fill the list, and where
// an empty anchor points.
enum class ListGravity { Top, Bottom };

// The scroll anchor: an item and the distance from its top edge to the top
// of the visible area (negative only while the items are shorter than a
// bottom-gravity list).
struct ListOffset {
  std::size_t item_ix = 0;
  geometry::Pixels offset_in_item{};

  friend bool operator==(const ListOffset&, const ListOffset&) = default;
  // "ListOffset { item_ix: 3, offset_in_item: 10 px }"
  std::string debug_text() const;
};

// What a run of items adds up to; the flag is or-ed.
struct ListItemSummary {
  std::size_t count = 0;
  std::size_t measured_count = 0;
  std::size_t unmeasured_count = 0;
  geometry::Pixels height{};  // of the measured items
  bool has_focus_handles = false;

  ListItemSummary& operator+=(const ListItemSummary& more);
};

// One item of the list: measured (its last laid-out size) or not yet, with
// the focus handle the owner gave it, if any.
class ListItem {
 public:
  using Summary = ListItemSummary;

  static ListItem unmeasured(std::optional<focus::FocusHandle> focus_handle);
  static ListItem measured(geometry::Size<geometry::Pixels> size, std::optional<focus::FocusHandle> focus_handle);

  // None while unmeasured.
  const std::optional<geometry::Size<geometry::Pixels>>& size() const { return size_; }
  // A new handle of the item's focus id, if it has one.
  std::optional<focus::FocusHandle> focus_handle() const { return focus_handle_; }
  const std::optional<focus::FocusHandle>& focus_handle_ref() const { return focus_handle_; }

  ListItemSummary summary() const;

 private:
  ListItem(std::optional<geometry::Size<geometry::Pixels>> size, std::optional<focus::FocusHandle> focus_handle)
      : size_(size), focus_handle_(std::move(focus_handle)) {}

  std::optional<geometry::Size<geometry::Pixels>> size_;
  std::optional<focus::FocusHandle> focus_handle_;
};

// Renders the item at an index into an element of the frame being built.
using ListItemRenderer = xstd::UniqueFunction<element::AnyElement(std::size_t, window::Window&, app::App&)>;

// One item rendered in this frame.
struct ItemLayout {
  std::size_t index = 0;
  element::AnyElement element;
  geometry::Size<geometry::Pixels> size{};
};

// What one layout pass shows: the rendered items top to bottom, the anchor
// the frame used, and the widest item seen.
struct ListLayoutResult {
  std::deque<ItemLayout> item_layouts;
  ListOffset scroll_top;
  geometry::Pixels max_item_width{};
};

class ListState final : public ScrollableHandle {
 public:
  static constexpr std::string_view type_name = "zuda::components::list::ListState";

  // `item_count` unmeasured items without focus handles, no anchor.
  ListState(std::size_t item_count, ListGravity gravity, geometry::Pixels overdraw);

  // Replaces the items in [start, end) by `count` unmeasured items.
  void splice(std::size_t start, std::size_t end, std::size_t count);
  // Replaces the items in [start, end) by one unmeasured item per handle.
  // An anchor inside the range moves to (start, 0); one past it keeps its
  // distance into its item, whose index shifts with the change.
  void splice_focusable(std::size_t start, std::size_t end, std::span<const std::optional<focus::FocusHandle>> focus_handles);

  std::size_t item_count() const;
  // The scroll anchor; none at the gravity's resting position.
  std::optional<ListOffset> logical_scroll_top() const;

  // The scrollbar's view: the negated distance from the top of the
  // content to the top of the visible area (the anchor, or the last
  // screenful of a bottom-gravity list following its end), less how much
  // the content grew since the drag started.
  geometry::Point<geometry::Pixels> scroll_px_offset_for_scrollbar() const;
  // Moves the anchor to the scrollbar's offset, clamped into the content;
  // reaching the very end of a bottom-gravity list follows the end again.
  // Nothing happens before the list's first prepaint.
  void set_offset_from_scrollbar(geometry::Point<geometry::Pixels> offset);

  // ScrollableHandle.
  geometry::Size<geometry::Pixels> max_offset() const override;
  void set_offset(geometry::Point<geometry::Pixels> offset) override { set_offset_from_scrollbar(offset); }
  geometry::Point<geometry::Pixels> offset() const override { return scroll_px_offset_for_scrollbar(); }
  geometry::Bounds<geometry::Pixels> viewport() const override;
  void drag_started() override;
  void drag_ended() override;
  std::string debug_text() const override { return "ListState"; }
  xstd::TypeId type_id() const override { return xstd::TypeId::of<ListState>(); }

  // ---- For the List element ----

  // Lays the items out for `bounds` and prepaints those shown. An item
  // asking the window to reveal a part of it outside the list re-anchors
  // the list within the same prepaint.
  ListLayoutResult prepaint_items(xstd::Badge<List>, const geometry::Bounds<geometry::Pixels>& bounds,
                                  const geometry::Edges<geometry::Pixels>& padding, ListItemRenderer& render_item,
                                  window::Window& window, app::App& app) const;
  // A wheel movement of `delta` from the frame's anchor `scroll_top`, in a
  // list `height` high; `view`, which draws the list, draws again, and the
  // cached views among the items replay where they did not move.
  void scroll(xstd::Badge<List>, const ListOffset& scroll_top, geometry::Pixels height,
              geometry::Point<geometry::Pixels> delta, entity::EntityId view, window::Window& window) const;

  // Whether both handles share one state.
  friend bool operator==(const ListState& a, const ListState& b);
  // The same for every copy of this state, and for no other live state.
  std::uint64_t identity() const { return reinterpret_cast<std::uintptr_t>(state_.get()); }

 private:
  class Inner;

  // The anchor that leaves `remaining` pixels of content above the top of
  // item `item_ix` (or moves into it by as much when negative), measuring
  // the unmeasured items above at `width`.
  ListOffset anchor_revealing(std::size_t item_ix, geometry::Pixels remaining, geometry::Pixels width,
                              ListItemRenderer& render_item, window::Window& window, app::App& app) const;

  std::shared_ptr<util::BorrowCell<Inner>> state_;
};

}  // namespace zuda::components
