// Request layout and prepaint of an interactive element, and scroll clamping.

#include <algorithm>
#include <cmath>
#include <string>

#include "interactive_phase.h"
#include "xlog/xlog.h"
#include "zuda/app/app.h"
#include "zuda/components/interactivity.h"
#include "zuda/window/window.h"

namespace zuda::components {

namespace {

constexpr std::string_view kInteractivityPhasesLogTarget = "zuda::components::interactive::interactivity";

using geometry::Pixels;

using detail::debug_id;
using detail::text_to_push;

// How far the content reaches past the viewport on one axis, to 1/100 px
// (halves away from zero); negative or undefined is 0. The insets are the
// padding and border on each side: the content scrolls inside both, so at
// the end its last pixel meets the bottom border's inner edge.
Pixels max_scroll(Pixels inset_start, Pixels inset_end, Pixels content, Pixels viewport) {
  // Rounding to hundredths keeps tiny float residue from counting as scrollable distance. With
  // insets of 9 and 9, content 500.004 and viewport 400, the sum 118.004 becomes 118.
  const float reach = std::round((inset_start + inset_end + content - viewport).value * 100.0f) / 100.0f;
  // NaN fails the comparison as well, so the result is at least 0. `clamp_offset` relies on that,
  // since `std::clamp` needs its lower bound, -max, not to exceed 0.
  return Pixels(reach > 0.0f ? reach : 0.0f);
}

// `offset` within [-max, 0]; NaN stays.
Pixels clamp_offset(Pixels offset, Pixels max) {
  if (std::isnan(offset.value)) return offset;
  // Offsets go negative as the content moves up or left: with a max of 118, -130 becomes -118 and
  // 20 becomes 0.
  return Pixels(std::clamp(offset.value, -max.value, 0.0f));
}

}  // namespace

// Settles the click state, focus handle and scroll cell before computing the style, then returns
// the id that `layout` produces from it. The element state may be null, so each use of it here is
// guarded.
layout::LayoutId Interactivity::request_layout(const element::UniqueElementId* id, window::Window& window,
                                               app::App& app, LayoutCallback layout) {
  XLOG_DEBUG_T(kInteractivityPhasesLogTarget, "request_layout - unique_element_id: {}", debug_id(id));
  return detail::with_interactive_state(id, window, [&](ElementState* state, window::Window& window) {
    if (state && app.active_drag() != nullptr) {
      // A drag cancels the pending click and the pressed look.
      if (state->pending_mouse_down) *state->pending_mouse_down->borrow_mut() = std::nullopt;
      // Written through the cell instead of replacing it, so other holders of the same cell see
      // the reset.
      if (state->clicked_state) *state->clicked_state->borrow_mut() = ClickedState{};
    }

    // A handle that is already set wins. Otherwise the one kept in the element state is reused, so
    // focus stays tied to one handle for as long as that state lives.
    if (focusable && !focus_handle && state) {
      if (!state->focus_handle) state->focus_handle = app.new_focus_handle();
      focus::FocusHandle handle = *state->focus_handle;
      // Applied on each such call, so a reused handle takes the element's current tab settings.
      handle.tab_stop_(tab_stop);
      if (tab_index) handle.tab_index_(*tab_index);
      focus_handle = std::move(handle);
    }

    const bool scrolls = base_style->overflow.x == xlayout::Overflow::Scroll ||
                         base_style->overflow.y == xlayout::Overflow::Scroll;
    // An explicit scroll handle takes precedence, even when neither axis scrolls. The fallback
    // needs element state to hold the offset between frames.
    if (scroll_handle) {
      scroll_offset = scroll_handle->offset_cell();
    } else if (scrolls && state) {
      scroll_offset = util::ensure_shared_cell(state->scroll_offset);
    }

    const style::Style style = compute_style_internal(nullptr, state, window, app);
    XLOG_DEBUG_T(kInteractivityPhasesLogTarget, "style.text={:?}", style.text);
    return layout(style, window, app);
  });
}

// Runs `prepaint` inside the element's text style and overflow mask, passing it the clamped scroll
// offset and the hitbox, if one was inserted.
void Interactivity::prepaint_with(const element::UniqueElementId* id, const geometry::Bounds<Pixels>& bounds,
                                  geometry::Size<Pixels> size, window::Window& window, app::App& app,
                                  PrepaintCallback prepaint) {
  XLOG_DEBUG_T(kInteractivityPhasesLogTarget, "prepaint, unique_element_id={}", debug_id(id));
  // Stored first because `clamp_scroll_position` reads it to find how far the content can scroll.
  content_size = size;
  if (focus_handle) window.set_focus_handle(*focus_handle);

  detail::with_interactive_state(id, window, [&](ElementState* state, window::Window& window) {
    const style::Style style = compute_style_internal(nullptr, state, window, app);
    if (state) {
      active = state->clicked_state->borrow()->element;
      if (state->active_tooltip) {
        // An active tooltip is dropped once the element no longer has a builder for it.
        if (tooltip_builder) {
          tooltip_id = tooltip::set_tooltip_on_window(state->active_tooltip, window);
        } else {
          state->active_tooltip.reset();
        }
      }
    }
    window.with_text_style(text_to_push(style), [&] {
      window.with_content_mask(style.overflow_mask(bounds, window.rem_size()), [&] {
        std::optional<hitbox::Hitbox> hitbox;
        // Inserted before `prepaint` runs, so hitboxes added by the callback come after this one.
        if (should_insert_hitbox(style)) {
          hitbox = window.insert_hitbox(
              bounds, occludes_mouse ? hitbox::HitboxBehavior::BlockMouse : hitbox::HitboxBehavior::Normal, id);
        }
        const geometry::Point<Pixels> offset = clamp_scroll_position(bounds, style, window);
        prepaint(style, offset, hitbox, window, app);
      });
    });
    return true;
  });
}

// Corrects the stored offset as well as returning it, so an offset left too large by a resize or
// shorter content does not persist. Without a scroll cell the offset is zero.
geometry::Point<Pixels> Interactivity::clamp_scroll_position(const geometry::Bounds<Pixels>& bounds,
                                                             const style::Style& style, window::Window& window) {
  if (!scroll_offset) return {};
  std::optional<util::BorrowCell<ScrollHandleState>::RefMut> handle_state;
  bool to_bottom = false;
  if (scroll_handle) {
    // This borrow lasts until the function returns, so nothing called in between may borrow the
    // handle's state again.
    handle_state.emplace(scroll_handle->state().borrow_mut());
    (*handle_state)->overflow = style.overflow;
    // The request is cleared as it is read, so it moves the content once and later frames scroll
    // freely.
    to_bottom = std::exchange((*handle_state)->scroll_to_bottom, false);
  }

  const geometry::Edges<Pixels> padding =
      style.padding.to_pixels(geometry::Size<geometry::AbsoluteLength>{bounds.size.width, bounds.size.height},
                              window.rem_size());
  const geometry::Edges<Pixels> border = style.border_widths.to_pixels(window.rem_size());
  // With padding 8 and border 1 on both sides, content 500 high in a 400 viewport can scroll 8 + 1
  // + 8 + 1 + 500 - 400 = 118.
  const geometry::Size<Pixels> max{
      max_scroll(padding.left + border.left, padding.right + border.right, content_size.width, bounds.size.width),
      max_scroll(padding.top + border.top, padding.bottom + border.bottom, content_size.height, bounds.size.height)};

  geometry::Point<Pixels> clamped;
  {
    auto offset = scroll_offset->borrow_mut();
    offset->x = clamp_offset(offset->x, max.width);
    // The bottom is the most negative offset, -118 in that case. A pending request replaces the y
    // offset outright, while x is still clamped.
    offset->y = to_bottom ? -max.height : clamp_offset(offset->y, max.height);
    clamped = *offset;
  }
  if (handle_state) {
    (*handle_state)->bounds = bounds;
    (*handle_state)->max_offset = max;
  }
  return clamped;
}

}  // namespace zuda::components
