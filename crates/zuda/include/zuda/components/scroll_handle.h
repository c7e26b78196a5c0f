#pragma once

// Scroll handles: how code outside an element reads and moves its scroll
// position. A component keeps a handle across frames, gives it to the
// element it builds each frame (track_scroll) and may hand the same handle
// to a scrollbar.
//
// Sign rule, everywhere: an offset is the translation applied to the
// content, (0, 0) at the start and negative once the content moved up or
// left. A maximum offset is a non-negative size: how far the content
// reaches past the viewport on each axis.
//
//   ScrollableHandle         what a scrollbar drives; the slots are in a
//                            fixed order (content_size, max_offset,
//                            set_offset, offset, viewport, drag_started,
//                            drag_ended), then the debug text and the type
//   ScrollHandle             a box's scroll state, shared by every copy
//   UniformListScrollHandle  the uniform list's handle around a ScrollHandle
//
// Life cycle of a ScrollHandle's state: the owner writes the offset
// (set_offset, unclamped) and the one-shot requests (scroll_to_bottom,
// active_item); the tracking element, at each prepaint, refills the child
// bounds, applies the active item (scroll_to_active_item), then clamps the
// offset and writes bounds, maximum and overflow back. The offset cell
// itself is shared with the tracking element, so a wheel scroll of the
// element is seen through the handle at once.
//
// Main thread only. Borrowing the state while it is borrowed for writing
// (a re-entrant call) stops the program.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "geometry/size.h"
#include "xlayout/style.h"
#include "xstd/type_id.h"
#include "zuda/util/shared_cell.h"

namespace zuda::components {

class ScrollableHandle {
 public:
  virtual ~ScrollableHandle() = default;

  // The scrolled content's whole size: the viewport's size plus the
  // maximum offset, per axis.
  virtual geometry::Size<geometry::Pixels> content_size() const;
  virtual geometry::Size<geometry::Pixels> max_offset() const = 0;
  virtual void set_offset(geometry::Point<geometry::Pixels> offset) = 0;
  virtual geometry::Point<geometry::Pixels> offset() const = 0;
  // The visible area at the last layout.
  virtual geometry::Bounds<geometry::Pixels> viewport() const = 0;
  // A scrollbar thumb drag began (ended).
  virtual void drag_started() {}
  virtual void drag_ended() {}

  virtual std::string debug_text() const = 0;
  // The concrete handle type, for a scrollbar that knows it.
  virtual xstd::TypeId type_id() const = 0;
};

enum class ScrollStrategy {
  // Just inside the viewport edge the child crosses; no move when it is
  // fully visible.
  FirstVisible,
  // The child's top at the viewport's top.
  Top,
};

struct ScrollActiveItem {
  std::size_t index = 0;  // into the tracking box's children
  ScrollStrategy strategy = ScrollStrategy::FirstVisible;

  friend bool operator==(const ScrollActiveItem&, const ScrollActiveItem&) = default;
};

using OffsetCell = util::SharedCell<geometry::Point<geometry::Pixels>>;

struct ScrollHandleState {
  // Shared with the tracking element as its own scroll offset.
  OffsetCell offset = util::make_shared_cell<geometry::Point<geometry::Pixels>>();
  // The tracking element's bounds at its last prepaint.
  geometry::Bounds<geometry::Pixels> bounds{};
  geometry::Size<geometry::Pixels> max_offset{};
  // The tracking box's children's layout bounds at its last prepaint, in
  // child order, without its own scroll offset.
  std::vector<geometry::Bounds<geometry::Pixels>> child_bounds;
  // One shot: the next prepaint scrolls to the bottom.
  bool scroll_to_bottom = false;
  geometry::Point<xlayout::Overflow> overflow{xlayout::Overflow::Visible, xlayout::Overflow::Visible};
  // One shot: the next prepaint in which the child exists brings it into view.
  std::optional<ScrollActiveItem> active_item;
};

class ScrollHandle final : public ScrollableHandle {
 public:
  static constexpr std::string_view type_name = "zuda::components::scroll::scroll_handle::ScrollHandle";

  // A fresh state; copies share it.
  ScrollHandle();

  // ScrollableHandle. set_offset stores the offset as given; the tracking
  // element clamps it at its next prepaint.
  geometry::Size<geometry::Pixels> max_offset() const override;
  void set_offset(geometry::Point<geometry::Pixels> offset) override;
  geometry::Point<geometry::Pixels> offset() const override;
  geometry::Bounds<geometry::Pixels> viewport() const override;
  std::string debug_text() const override;
  xstd::TypeId type_id() const override { return xstd::TypeId::of<ScrollHandle>(); }

  // The whole shared state, for the owner's requests and the tracking element.
  util::BorrowCell<ScrollHandleState>& state() const { return *state_; }
  // The offset cell the tracking element scrolls.
  OffsetCell offset_cell() const;

  // Applies and clears the active item once its child exists; keeps it
  // pending otherwise. Moves the offset without clamping it.
  void scroll_to_active_item() const;

  // Whether both handles share one state.
  friend bool operator==(const ScrollHandle& a, const ScrollHandle& b) { return a.state_ == b.state_; }

 private:
  std::shared_ptr<util::BorrowCell<ScrollHandleState>> state_;
};

class UniformListScrollHandle {
 public:
  UniformListScrollHandle();

  // A copy of the base handle: the list and its scrollbar share its offset.
  ScrollHandle scroll_handle() const;

 private:
  struct State {
    ScrollHandle base_handle;
  };
  std::shared_ptr<util::BorrowCell<State>> state_;
};

}  // namespace zuda::components
