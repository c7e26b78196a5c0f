#pragma once

// Scrollbar: an overlay that shows how far a scrollable area is scrolled
// and scrolls it by dragging the thumb, clicking the track or turning the
// wheel over the bar. It drives any ScrollableHandle: a box's ScrollHandle,
// a uniform list's base handle, a ListState.
//
//   ScrollbarState  lives across frames in the owner (a component's state,
//                   an element state): the thumb's hover and drag state,
//                   the handle, and the auto-hide visibility. Copies share
//                   all three.
//   Scrollbar       built from the state every frame:
//                     vertical_scrollbar(state).set_auto_hide(view, app)
//
// Geometry, along the bar's axis: the bar is 12 px thick; its track starts
// 5 px after the bar's start and ends 15 px before its end; the thumb is
// 8 px thick, keeps the track's left (top) edge and is fully rounded. The
// thumb's range is a pair of fractions of the viewport (compute_thumb_range):
// at least 25 px of it, no thumb when nothing overflows or the viewport is
// too short for that; it is scaled onto the track when painted.
//
// Phases. The range is read from the handle when the bar prepaints, so a
// bar that comes after its scrolled element in the tree shows that
// element's state of the same frame. Paint registers, in this order: a
// left press (on the thumb: a drag starts and keeps its grab point; on the
// track: the thumb centres on the pointer), the wheel over the bar (it
// scrolls only where the bar lies outside the scrolled viewport: over it,
// the scrolled element's own wheel listener does), moves (the drag, and the
// thumb's hover look) and the release. Every change the bar makes to the
// offset or the thumb's look redraws the window.
//
// Visibility: Unset until the owner first calls set_auto_hide; then
// Visible, with a hide task that makes it Hidden one second later. Pointer
// moves and wheel turns over the handle's viewport show it again and
// restart the timer; Unset never changes through pointer events. A hidden
// thumb is not painted unless it is being dragged; its listeners stay.
//
// Main thread only. The cells are checked at run time: re-entrant use
// stops the program.

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "color/hsla.h"
#include "geometry/axis.h"
#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "zuda/components/scroll_handle.h"
#include "zuda/element/element.h"
#include "zuda/entity/entity_id.h"
#include "zuda/future/task.h"
#include "zuda/hitbox/hitbox.h"
#include "zuda/util/shared_cell.h"

namespace zuda::components {

inline constexpr color::Hsla SCROLLBAR_THUMB = color::hsla(0.0f, 0.0f, 69.0f, 0.9f);
inline constexpr color::Hsla SCROLLBAR_THUMB_HOVER = [] {
  color::Hsla hover = color::hsl(0.0f, 0.0f, 59.0f);
  hover.a = 0.5f;
  return hover;
}();

// The thumb's pointer state.
struct ThumbState {
  enum class Kind : std::uint8_t { Inactive, Hover, Dragging };
  Kind kind = Kind::Inactive;
  // While dragging: from the thumb's start to where it was grabbed, along the axis.
  geometry::Pixels grab_offset{};

  static ThumbState inactive() { return {}; }
  static ThumbState hover() { return {Kind::Hover, {}}; }
  static ThumbState dragging(geometry::Pixels grab_offset) { return {Kind::Dragging, grab_offset}; }
  bool is_dragging() const { return kind == Kind::Dragging; }

  friend bool operator==(const ThumbState&, const ThumbState&) = default;
};

// Whether the bar shows. Visible holds the task that hides it; dropping
// the value cancels the task.
struct VisibilityUnset {};
struct VisibilityVisible {
  future::Task<void> hide_task;
  entity::EntityId view;
};
struct VisibilityHidden {
  entity::EntityId view;
};
using Visibility = std::variant<VisibilityUnset, VisibilityVisible, VisibilityHidden>;

namespace detail {
struct ScrollbarListeners;  // what one painted bar's listeners share
}

class ScrollbarState {
 public:
  // Drives `handle`; the thumb inactive, the visibility unset.
  explicit ScrollbarState(std::shared_ptr<ScrollableHandle> handle);
  // Over a copy of `handle` (copies of a handle share its state).
  template <typename H>
    requires std::derived_from<H, ScrollableHandle>
  explicit ScrollbarState(const H& handle) : ScrollbarState(std::shared_ptr<ScrollableHandle>(std::make_shared<H>(handle))) {}

  // Shows the bar: a new hide task notifies `view` when it hides the bar a
  // second from now; the previous task is cancelled. Notifies `view` at
  // once when the bar was hidden, so it is drawn again.
  void set_visible(entity::EntityId view, app::App& app) const;
  // set_visible with the view it showed before, when `position` is inside
  // the handle's viewport (edges included); nothing while the bar has
  // never been shown.
  void set_visible_from_position(geometry::Point<geometry::Pixels> position, app::App& app) const;

  bool is_hidden() const;
  ThumbState thumb_state() const { return *thumb_state_->borrow(); }
  ScrollableHandle& handle() const { return *handle_; }

 private:
  friend class Scrollbar;
  friend struct detail::ScrollbarListeners;

  util::SharedCell<ThumbState> thumb_state_;
  std::shared_ptr<ScrollableHandle> handle_;
  util::SharedCell<Visibility> visibility_;
};

// Where the thumb is, as fractions 0..1 of the viewport's length.
struct ThumbRange {
  float start = 0.0f;
  float end = 0.0f;

  friend bool operator==(const ThumbRange&, const ThumbRange&) = default;
};

// The thumb's range along `axis` from the handle's maximum, viewport and
// offset (clamped into [-max, 0]); none when nothing overflows, the
// viewport is empty, or the 25 px minimum does not fit in the viewport. A
// negative maximum stops the program.
std::optional<ThumbRange> compute_thumb_range(const ScrollableHandle& handle, geometry::Axis axis);

class Scrollbar {
 public:
  using RequestLayoutState = element::NoState;
  struct PrepaintState {
    hitbox::Hitbox hitbox;
    std::optional<ThumbRange> thumb_range;
  };

  Scrollbar(ScrollbarState state, geometry::Axis axis) : state_(std::move(state)), axis_(axis) {}

  // Shows the bar on the first frame that builds it (the visibility is
  // still unset); `view` is notified when it hides.
  Scrollbar set_auto_hide(entity::EntityId view, app::App& app) &&;

  std::optional<element::ElementId> element_id() const { return std::nullopt; }
  // A node 12 px thick across the axis and the parent's full length along it.
  element::LayoutRequest<element::NoState> request_layout(const element::UniqueElementId* id, window::Window& window,
                                                          app::App& app);
  PrepaintState prepaint(const element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
                         element::NoState&, window::Window& window, app::App& app);
  void paint(const element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds, element::NoState&,
             PrepaintState& prepainted, window::Window& window, app::App& app);

 private:
  ScrollbarState state_;
  geometry::Axis axis_;
};

inline Scrollbar vertical_scrollbar(const ScrollbarState& state) { return {state, geometry::Axis::Vertical}; }
inline Scrollbar horizontal_scrollbar(const ScrollbarState& state) { return {state, geometry::Axis::Horizontal}; }

}  // namespace zuda::components
