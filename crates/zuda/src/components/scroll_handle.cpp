/*
 * Keeps scroll positions that an element and its scrollbar can share. Bounds, child bounds and the
 * pending scroll request sit in one borrow-checked cell behind a shared pointer, while the offset
 * has a cell of its own inside that state, so code holding only the offset cell can still move the
 * content. Offsets run from zero towards negative values as content scrolls forward. A scroll
 * request waits in active_item until scroll_to_active_item turns it into an offset.
 */
#include "zuda/components/scroll_handle.h"

#include <fmt/format.h>

#include "xlog/xlog.h"

namespace zuda::components {

namespace {

constexpr std::string_view kScrollHandleLogTarget = "zuda::components::scroll::scroll_handle";

using geometry::Pixels;

// The offset along one axis that brings [start, end) inside [view_start,
// view_end), or the offset unchanged when it is inside. A NaN comparison
// counts as inside.
Pixels reveal(Pixels offset, Pixels start, Pixels end, Pixels view_start, Pixels view_end) {
  // With a view of [0, 100) and an item at [150, 180), offset 0 leaves the end at 180, so the
  // result is 100 - 180 = -80 and the item lands on [70, 100). The start is tested first, so it
  // wins when both edges stick out.
  if ((start + offset).value < view_start.value) return view_start - start;
  if ((end + offset).value > view_end.value) return view_end - end;
  return offset;
}

std::string_view overflow_name(xlayout::Overflow overflow) {
  switch (overflow) {
    case xlayout::Overflow::Visible: return "Visible";
    case xlayout::Overflow::Clip: return "Clip";
    case xlayout::Overflow::Hidden: return "Hidden";
    case xlayout::Overflow::Scroll: return "Scroll";
  }
  // Only a value outside the four enumerators gets here.
  return "Visible";
}

}  // namespace

// Derived rather than stored: a viewport 100 high that can scroll by 300 has content 400 high.
// With no scroll room the result is the viewport's own size.
geometry::Size<Pixels> ScrollableHandle::content_size() const {
  const geometry::Bounds<Pixels> view = viewport();
  const geometry::Size<Pixels> max = max_offset();
  return {view.size.width + max.width, view.size.height + max.height};
}

ScrollHandle::ScrollHandle() : state_(std::make_shared<util::BorrowCell<ScrollHandleState>>()) {}

geometry::Size<Pixels> ScrollHandle::max_offset() const { return state_->borrow()->max_offset; }

// Stores the offset as given, without clamping it to max_offset, so readers that need a bounded
// value must clamp it themselves.
void ScrollHandle::set_offset(geometry::Point<Pixels> offset) {
  XLOG_DEBUG_T(kScrollHandleLogTarget, "set_offset, position={:?}", offset);
  *offset_cell()->borrow_mut() = offset;
}

geometry::Point<Pixels> ScrollHandle::offset() const { return *offset_cell()->borrow(); }

geometry::Bounds<Pixels> ScrollHandle::viewport() const { return state_->borrow()->bounds; }

OffsetCell ScrollHandle::offset_cell() const { return state_->borrow()->offset; }

std::string ScrollHandle::debug_text() const {
  const auto state = state_->borrow();
  std::string active_item = "None";
  if (state->active_item) {
    active_item = fmt::format("Some(ScrollActiveItem {{ index: {}, strategy: {} }})", state->active_item->index,
                              state->active_item->strategy == ScrollStrategy::Top ? "Top" : "FirstVisible");
  }
  return fmt::format(
      "ScrollHandle(ScrollHandleState {{ offset: {:?}, bounds: {:?}, max_offset: {:?}, child_bounds: {} children, "
      "scroll_to_bottom: {}, overflow: Point {{ x: {}, y: {} }}, active_item: {} }})",
      *state->offset->borrow(), state->bounds, state->max_offset, state->child_bounds.size(), state->scroll_to_bottom,
      overflow_name(state->overflow.x), overflow_name(state->overflow.y), active_item);
}

// Carries out the pending request once. If the index has no recorded child bounds yet, the request
// is left in place for a later call.
void ScrollHandle::scroll_to_active_item() const {
  auto state = state_->borrow_mut();
  if (!state->active_item || state->active_item->index >= state->child_bounds.size()) return;
  const geometry::Bounds<Pixels> child = state->child_bounds[state->active_item->index];
  const geometry::Bounds<Pixels> view = state->bounds;
  auto offset = state->offset->borrow_mut();

  const Pixels child_bottom = child.origin.y + child.size.height;
  const Pixels view_bottom = view.origin.y + view.size.height;
  // Top lines the item up with the view whatever its present position: a view top of 50 and a
  // child top of 250 give -200. The other strategy moves only as far as needed.
  if (state->active_item->strategy == ScrollStrategy::Top) {
    offset->y = view.origin.y - child.origin.y;
  } else if (state->overflow.y == xlayout::Overflow::Scroll) {
    offset->y = reveal(offset->y, child.origin.y, child_bottom, view.origin.y, view_bottom);
  }
  if (state->overflow.x == xlayout::Overflow::Scroll) {
    offset->x = reveal(offset->x, child.origin.x, child.origin.x + child.size.width, view.origin.x,
                       view.origin.x + view.size.width);
  }
  // Cleared so that the next call does not pull the content back after the user has scrolled away.
  state->active_item.reset();
}

UniformListScrollHandle::UniformListScrollHandle() : state_(std::make_shared<util::BorrowCell<State>>()) {}

ScrollHandle UniformListScrollHandle::scroll_handle() const { return state_->borrow()->base_handle; }

}  // namespace zuda::components
