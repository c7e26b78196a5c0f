/*
 * Draws a scrollbar for a scroll handle and turns presses, drags and the wheel into new offsets.
 * Layout reserves a strip, prepaint inserts its hitbox and works out the thumb's range, and paint
 * draws the thumb and registers the frame's mouse listeners. Thumb state and visibility live in
 * shared cells, so what a listener changes is seen by the next paint. With auto-hide on, the bar
 * is visible until a delayed task hides it, and pointer moves or wheel events over the viewport
 * show it again and restart the delay.
 */
#include "zuda/components/scrollbar.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "geometry/definite_length.h"
#include "geometry/length.h"
#include "xlog/fatal.h"
#include "xlog/xlog.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/style/style.h"
#include "zuda/window/window.h"

namespace zuda::components {
namespace {

using geometry::Axis;
using geometry::Bounds;
using geometry::Pixels;
using geometry::Point;
using geometry::px;

constexpr std::string_view kStateLogTarget = "zuda::components::scrollbar::scrollbar_state";
constexpr std::string_view kScrollbarLogTarget = "zuda::components::scrollbar::scrollbar";

constexpr std::chrono::seconds kHideDelay{1};
constexpr float kBarThickness = 12.0f;
constexpr float kTrackStartInset = 5.0f;
// The end inset is 15 against 5 at the start, so a bar 420 long has a track of 400 that begins 5
// in.
constexpr float kTrackEndInset = 3.0f * kTrackStartInset;
// Divides the bar's thickness: 12 / 1.5 gives a thumb 8 thick.
constexpr float kThumbThicknessRatio = 1.5f;
// Applied in viewport lengths, before the range is scaled to the shorter track, so the drawn thumb
// can be a little shorter than this.
constexpr float kMinThumbLength = 25.0f;

using WeakVisibility = std::weak_ptr<util::BorrowCell<Visibility>>;

// Along and across an axis.
float along(Point<Pixels> point, Axis axis) { return (axis == Axis::Vertical ? point.y : point.x).value; }
float along(geometry::Size<Pixels> size, Axis axis) { return (axis == Axis::Vertical ? size.height : size.width).value; }
Point<Pixels> with_along(Point<Pixels> point, Axis axis, float value) {
  (axis == Axis::Vertical ? point.y : point.x) = px(value);
  return point;
}

bool contains(const Bounds<Pixels>& bounds, Point<Pixels> point) { return hitbox::ContentMask{bounds}.contains(point); }

// Replaces the visibility; the caller drops the old value (a hide task
// among it) after the borrow has ended.
Visibility replace(util::BorrowCell<Visibility>& cell, Visibility next) {
  return std::exchange(*cell.borrow_mut(), std::move(next));
}

// The parameters are taken by value because the coroutine outlives its caller's arguments. The
// weak pointer keeps a waiting task from holding a dropped scrollbar's visibility alive.
future::Future<void> hide_after_delay(app::WeakApp app, WeakVisibility weak, entity::EntityId view) {
  XLOG_DEBUG_T(kStateLogTarget, "visible");
  // A newer set_visible replaces the value that owns this task during this wait, which is how the
  // delay starts over.
  co_await app.background_executor().timer(kHideDelay);
  if (const auto visibility = weak.lock()) {
    // Drops this task's own handle: it ends at its next suspension.
    (void)replace(*visibility, VisibilityHidden{view});
  }
  (void)app.update([view](app::AppManager& manager) { manager.app().notify_entity(view); });
}

}  // namespace

namespace detail {

// The bar's track and the thumb on it, in window coordinates.
struct ThumbGeometry {
  Bounds<Pixels> track;
  Bounds<Pixels> thumb;
  Axis axis;

  // For a vertical bar 12 by 420 at the origin and a range of 0.25 to 0.5, the track runs from 5
  // to 405, and the thumb starts at 5 + 100 = 105, is 100 long and 8 wide. Across the axis the
  // thumb sits at the track's near edge.
  static ThumbGeometry of(const Bounds<Pixels>& bar, ThumbRange range, Axis axis) {
    ThumbGeometry geometry{bar, bar, axis};
    Bounds<Pixels>& track = geometry.track;
    if (axis == Axis::Vertical) {
      track.origin.y += px(kTrackStartInset);
      track.size.height -= px(kTrackStartInset + kTrackEndInset);
    } else {
      track.origin.x += px(kTrackStartInset);
      track.size.width -= px(kTrackStartInset + kTrackEndInset);
    }
    const float length = geometry.track_length();
    const float start = range.start * length;
    const float thumb_length = range.end * length - start;
    Bounds<Pixels>& thumb = geometry.thumb;
    if (axis == Axis::Vertical) {
      thumb = {{track.origin.x, track.origin.y + px(start)},
               {px(track.size.width.value / kThumbThicknessRatio), px(thumb_length)}};
    } else {
      thumb = {{track.origin.x + px(start), track.origin.y},
               {px(thumb_length), px(track.size.height.value / kThumbThicknessRatio)}};
    }
    return geometry;
  }

  float track_length() const { return along(track.size, axis); }
  float thumb_length() const { return along(thumb.size, axis); }
  float thumb_cross_size() const { return axis == Axis::Vertical ? thumb.size.width.value : thumb.size.height.value; }

  // The handle's offset that puts the thumb under `position`: the grab
  // point under it while dragging, else the thumb's centre (a track click).
  Point<Pixels> offset_for(Point<Pixels> position, std::optional<Pixels> grab_offset,
                           const ScrollableHandle& handle) const {
    // The distance the thumb's start can travel. With a track of 400 from 5 and a thumb of 100, it
    // is 300; a click at 205 puts the start at 200 - 50 = 150, half of the room, so a maximum
    // offset of 600 gives -300.
    const float room = track_length() - thumb_length();
    float start = along(position, axis) - along(track.origin, axis) -
                  (grab_offset ? grab_offset->value : thumb_length() / 2.0f);
    // The upper bound is raised to zero because std::clamp needs ordered bounds, and a thumb
    // longer than its track would make room negative.
    start = std::clamp(start, 0.0f, std::max(room, 0.0f));
    // A thumb that fills the track has nowhere to go, and the test also avoids dividing by zero.
    const float fraction = room > 0.0f ? start / room : 0.0f;
    // Only this axis changes; the other keeps the handle's present offset. The minus sign follows
    // the handle's convention that scrolling forward is negative.
    return with_along(handle.offset(), axis, -along(handle.max_offset(), axis) * fraction);
  }
};

// What the listeners of one frame share: the state and this frame's places.
struct ScrollbarListeners {
  ScrollbarState state;
  hitbox::Hitbox bar;
  // Fixed at paint time, so pointer positions are compared with the thumb as it was drawn in this
  // frame.
  ThumbGeometry geometry;

  // Sets the thumb's hover look for a pointer at `position`, redrawing when it changes.
  void hover_at(Point<Pixels> position, window::Window& window) const {
    // Either result replaces a dragging state, so calling this also ends a drag.
    const ThumbState next = contains(geometry.thumb, position) ? ThumbState::hover() : ThumbState::inactive();
    set_thumb_state(next, window);
  }
  void set_thumb_state(ThumbState next, window::Window& window) const {
    // The new state is stored first and compared with the old one afterwards, so pointer moves
    // that change nothing cause no redraw.
    if (std::exchange(*state.thumb_state_->borrow_mut(), next) != next) window.refresh();
  }
  void scroll_to(Point<Pixels> offset, window::Window& window) const {
    state.handle().set_offset(offset);
    window.refresh();
  }
};

}  // namespace detail

//-----------------------------------------------------------------------------
// ScrollbarState
//-----------------------------------------------------------------------------

ScrollbarState::ScrollbarState(std::shared_ptr<ScrollableHandle> handle)
    : thumb_state_(util::make_shared_cell<ThumbState>()),
      handle_(std::move(handle)),
      visibility_(util::make_shared_cell<Visibility>()) {}

// Shows the bar and starts a fresh hide delay; any earlier delay ends with the value it was stored
// in.
void ScrollbarState::set_visible(entity::EntityId view, app::App& app) const {
  XLOG_DEBUG_T(kStateLogTarget, "set_visible");
  future::Task<void> hide_task = app.spawn([weak = WeakVisibility(visibility_), view](app::WeakApp app) {
    return hide_after_delay(std::move(app), weak, view);
  });
  // The old value is kept in a local so that its hide task is destroyed after the cell's borrow
  // has ended. The view is notified only on the change from hidden, since otherwise the bar is
  // already showing.
  const Visibility previous = replace(*visibility_, VisibilityVisible{std::move(hide_task), view});
  if (std::holds_alternative<VisibilityHidden>(previous)) app.notify_entity(view);
}

void ScrollbarState::set_visible_from_position(Point<Pixels> position, app::App& app) const {
  std::optional<entity::EntityId> view;
  {
    // The view id is copied out in its own scope because set_visible below borrows the same cell
    // mutably.
    const auto visibility = visibility_->borrow();
    if (const auto* visible = std::get_if<VisibilityVisible>(&*visibility)) view = visible->view;
    if (const auto* hidden = std::get_if<VisibilityHidden>(&*visibility)) view = hidden->view;
  }
  // No view means auto-hide was never turned on, so there is nothing to show again and no delay to
  // start.
  if (!view) return;
  // The test uses the whole scrolled viewport, not the bar, so moving over the content is enough
  // to bring the bar back.
  const Bounds<Pixels> viewport = handle_->viewport();
  const bool inside = contains(viewport, position);
  XLOG_DEBUG_T(kStateLogTarget, "viewport={:?}, position={:?}", viewport, position);
  XLOG_DEBUG_T(kStateLogTarget, "viewport, contains={}", inside);
  if (inside) set_visible(*view, app);
}

// The unset state counts as not hidden, so a bar without auto-hide stays drawn.
bool ScrollbarState::is_hidden() const { return std::holds_alternative<VisibilityHidden>(*visibility_->borrow()); }

//-----------------------------------------------------------------------------
// Thumb range
//-----------------------------------------------------------------------------

std::optional<ThumbRange> compute_thumb_range(const ScrollableHandle& handle, Axis axis) {
  // The range is in fractions of the viewport. With a viewport of 200 and a maximum of 600, the
  // length is 200 * 200 / 800 = 50; an offset of -300 puts the start at half of the remaining 150,
  // so the result is 0.375 to 0.625.
  const float max = along(handle.max_offset(), axis);
  const float viewport = along(handle.viewport().size, axis);
  // Nothing to scroll or no room to show it means no thumb. This also guards the divisions by both
  // values below.
  if (max == 0.0f || viewport == 0.0f) return std::nullopt;
  // A negative maximum would give the offset's clamp below a lower bound above its upper one.
  if (max < 0.0f) xlog::fatal("a scroll handle reported a negative maximum offset");
  // The minimum keeps the thumb easy to grab on long content: a viewport of 100 with a maximum of
  // 900 would give 10, raised to 25.
  const float length = std::max(viewport * (viewport / (max + viewport)), kMinThumbLength);
  if (length > viewport) return std::nullopt;
  // The handle may hold an offset outside its limits, and clamping keeps the thumb within the
  // viewport's fractions.
  const float offset = std::clamp(along(handle.offset(), axis), -max, 0.0f);
  const float start = std::fabs(offset) / max * (viewport - length);
  return ThumbRange{start / viewport, (start + length) / viewport};
}

//-----------------------------------------------------------------------------
// Scrollbar
//-----------------------------------------------------------------------------

Scrollbar Scrollbar::set_auto_hide(entity::EntityId view, app::App& app) && {
  // Acts only on the unset state. Callers repeat this on each build, and showing the bar each time
  // would restart the delay with every redraw. The borrow ends with the condition, before
  // set_visible needs the cell.
  if (std::holds_alternative<VisibilityUnset>(*state_.visibility_->borrow())) state_.set_visible(view, app);
  return std::move(*this);
}

element::LayoutRequest<element::NoState> Scrollbar::request_layout(const element::UniqueElementId*,
                                                                   window::Window& window, app::App& app) {
  style::Style style;
  const geometry::Length thick(px(kBarThickness));
  const geometry::Length full(geometry::relative(1.0f));
  // Fixed thickness across the axis and the parent's full length along it.
  style.size.width = axis_ == Axis::Vertical ? thick : full;
  style.size.height = axis_ == Axis::Vertical ? full : thick;
  return {window.request_layout(style, std::nullopt, app), {}};
}

Scrollbar::PrepaintState Scrollbar::prepaint(const element::UniqueElementId*, const Bounds<Pixels>& bounds,
                                             element::NoState&, window::Window& window, app::App&) {
  hitbox::Hitbox hitbox = window.with_content_mask(hitbox::ContentMask{bounds}, [&] {
    return window.insert_hitbox(bounds, hitbox::HitboxBehavior::Normal);
  });
  // An empty range passes on to paint, which then draws no thumb and registers no listeners.
  return {std::move(hitbox), compute_thumb_range(state_.handle(), axis_)};
}

void Scrollbar::paint(const element::UniqueElementId*, const Bounds<Pixels>& bounds, element::NoState&,
                      PrepaintState& prepainted, window::Window& window, app::App&) {
  if (!prepainted.thumb_range) return;
  window.with_content_mask(hitbox::ContentMask{bounds}, [&] {
    const ThumbState thumb = state_.thumb_state();
    const detail::ThumbGeometry geometry = detail::ThumbGeometry::of(bounds, *prepainted.thumb_range, axis_);
    const bool hidden = state_.is_hidden();
    XLOG_DEBUG_T(kScrollbarLogTarget, "is_invisible={}", hidden);
    // A drag keeps the thumb drawn even if the hide delay runs out while the pointer is held still
    // or outside the viewport.
    if (!hidden || thumb.is_dragging()) {
      // Half the thumb's thickness rounds its ends fully: 4 for a thumb 8 thick.
      const Pixels radius = px(geometry.thumb_cross_size() / 2.0f);
      window.paint_quad(window::QuadParams{
          .bounds = geometry.thumb,
          .corner_radii = {radius, radius, radius, radius},
          .background = scene::Fill::from(thumb.kind == ThumbState::Kind::Hover ? SCROLLBAR_THUMB_HOVER : SCROLLBAR_THUMB),
          .border_widths = {},
          .border_color = color::transparent_black(),
      });
    }
    // During a drag the pointer may leave the bar, so the cursor is set for the whole window
    // instead of for the hitbox.
    if (thumb.is_dragging()) {
      window.set_window_cursor_style(style::CursorStyle::Arrow);
    } else {
      window.set_cursor_style(style::CursorStyle::Arrow, prepainted.hitbox);
    }

    // The bar's hitbox, not its bounds, decides what reaches it: a backdrop
    // or a resize handle drawn over the bar keeps the presses and the wheel.
    const detail::ScrollbarListeners listeners{state_, prepainted.hitbox, geometry};
    // The listeners are captured by value because they run after paint has returned. They are
    // registered for a hidden bar too, so it still takes presses.
    window.on_mouse_event<mouse::MouseDownEvent>([listeners](const mouse::MouseDownEvent& event,
                                                             dispatch::DispatchPhase phase, window::Window& window,
                                                             app::App&) {
      if (phase != dispatch::DispatchPhase::Bubble || event.button != mouse::MouseButton::Left ||
          !listeners.bar.is_hovered(window.mouse_hit_test())) {
        return;
      }
      const detail::ThumbGeometry& geometry = listeners.geometry;
      if (contains(geometry.thumb, event.position)) {
        // Remembers where on the thumb the press fell: a thumb starting at 105 pressed at 130
        // gives 25. Without it, the first move would jump the thumb's centre to the pointer.
        const Pixels grab = px(along(event.position, geometry.axis) - along(geometry.thumb.origin, geometry.axis));
        listeners.set_thumb_state(ThumbState::dragging(grab), window);
        listeners.state.handle().drag_started();
      } else {
        // A press on the track moves the thumb's centre there but starts no drag.
        listeners.scroll_to(geometry.offset_for(event.position, std::nullopt, listeners.state.handle()), window);
      }
    });
    window.on_mouse_event<mouse::ScrollWheelEvent>([listeners](const mouse::ScrollWheelEvent& event,
                                                               dispatch::DispatchPhase phase, window::Window& window,
                                                               app::App& app) {
      if (phase != dispatch::DispatchPhase::Bubble) return;
      XLOG_DEBUG_T(kScrollbarLogTarget, "scroll_wheel_event=ScrollWheelEvent {{ position: {:?}, delta: {} }}",
                   event.position, event.delta.debug_text());
      // Comes before the hit test, so a wheel turn over the content shows the bar even when this
      // listener scrolls nothing.
      listeners.state.set_visible_from_position(event.position, app);
      // Over the scrolled viewport, the scrolled element's own wheel
      // listener moves the content: a bar drawn over it must not move it
      // a second time. A bar beside its content scrolls it.
      if (!listeners.bar.should_handle_scroll(window.mouse_hit_test()) ||
          contains(listeners.state.handle().viewport(), event.position)) {
        return;
      }
      const Point<Pixels> offset = listeners.state.handle().offset();
      const Point<Pixels> delta = event.delta.pixel_delta(window.line_height());
      listeners.scroll_to({offset.x + delta.x, offset.y + delta.y}, window);
    });
    window.on_mouse_event<mouse::MouseMoveEvent>([listeners](const mouse::MouseMoveEvent& event,
                                                             dispatch::DispatchPhase phase, window::Window& window,
                                                             app::App& app) {
      if (phase != dispatch::DispatchPhase::Bubble) return;
      listeners.state.set_visible_from_position(event.position, app);
      const ThumbState thumb = listeners.state.thumb_state();
      // There is no hitbox test here, so a drag goes on when the pointer slides off the bar.
      if (thumb.is_dragging() && event.pressed_button == mouse::MouseButton::Left) {
        listeners.scroll_to(
            listeners.geometry.offset_for(event.position, thumb.grab_offset, listeners.state.handle()), window);
      } else if (!event.pressed_button) {
        // Skipped while a button is held, so dragging something else across the bar does not light
        // up the thumb.
        listeners.hover_at(event.position, window);
      }
    });
    window.on_mouse_event<mouse::MouseUpEvent>([listeners](const mouse::MouseUpEvent& event,
                                                           dispatch::DispatchPhase phase, window::Window& window,
                                                           app::App&) {
      if (phase != dispatch::DispatchPhase::Bubble) return;
      // Checked before hover_at, which overwrites the dragging state. The release counts wherever
      // the pointer is, so a drag can end away from the bar.
      if (listeners.state.thumb_state().is_dragging()) listeners.state.handle().drag_ended();
      listeners.hover_at(event.position, window);
    });
  });
}

}  // namespace zuda::components
