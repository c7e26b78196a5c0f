/*
 * Lays out, measures and paints the text of a TextInput, and feeds the results back into its
 * state. Each frame runs request_layout, prepaint and paint in that order: the first reserves
 * space from the known row count, the second breaks lines at the real width and settles the caret,
 * scroll offset and visible rows, and the third draws selection, text and cursor. State is shared
 * through runtime borrows, so values are copied out and borrows closed before the next update
 * begins. Paint also registers the input handler and the mouse listener that drives dragging.
 */
#include "headless/text_input/text_input_element.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>

#include "geometry/length.h"
#include "geometry/point.h"
#include "geometry/size.h"
#include "headless/text_input/text_input_layout.h"
#include "headless/text_input/text_input_viewport.h"
#include "headless/util/handlers.h"
#include "xlog/result_ext.h"
#include "xlog/xlog.h"
#include "xstd/range.h"
#include "zuda/app/app_templates.h"
#include "zuda/dispatch/dispatch_phase.h"
#include "zuda/input/element_input_handler.h"
#include "zuda/line/line_box.h"
#include "zuda/line/position_height.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/style/style.h"
#include "zuda/window/window.h"

namespace headless::text_input {

namespace {

constexpr std::string_view kTextInputElementLogTarget = "headless::components::text_input::text_input_element";

using geometry::Pixels;
using Cx = zuda::entity::Context<TextInput>;

// `value − by`, 0 when that would be negative.
std::size_t saturating_sub(std::size_t value, std::size_t by) { return value > by ? value - by : 0; }

// The line boxes worth painting: those holding visible segments that also
// reach into `mask` (the window area painting may touch), with the text's
// top at `text_top`. One more box on each side is painted for glyphs that
// reach past their line's box; what falls outside the mask is dropped by
// the scene as before.
xstd::Range boxes_to_paint(const TextInputState& state, const geometry::Bounds<Pixels>& mask, Pixels text_top) {
  const LineBoxIndex& index = state.line_box_index;
  const xstd::Range visible = index.line_box_range_from_segment_range(state.visible_range);
  // The mask is in window coordinates and the index in text coordinates. With the text scrolled up
  // so that its top is at -100, a mask starting at 0 begins 100 px into the text.
  const std::optional<std::size_t> top = index.line_box_ix_from_y(state.line_boxes, mask.origin.y - text_top);
  const std::optional<std::size_t> bottom =
      index.line_box_ix_from_y(state.line_boxes, mask.origin.y + mask.size.height - text_top);
  // The lookups fail just when there are no boxes.
  if (!top || !bottom) return {0, 0};
  const std::size_t start = std::max(visible.start, saturating_sub(*top, 1));
  // The end is exclusive, so + 2 covers the bottom box and one more. A mask touching boxes 4 to 7
  // allows 3 to 8, further limited by the visible segments.
  const std::size_t end = std::min(visible.end, std::min(*bottom + 2, state.line_boxes.size()));
  // When the two ranges don't meet, end could fall before start; this makes the result empty
  // instead of reversed.
  return {start, std::max(start, end)};
}

}  // namespace

zuda::element::LayoutRequest<zuda::element::NoState> TextInputElement::request_layout(
    const zuda::element::UniqueElementId*, zuda::window::Window& window, zuda::app::App& app) {
  // Copied out so that the read borrow of app has ended before app is passed on to the layout
  // request.
  const auto [line_height, rows, multi_line] = [&] {
    const auto state = text_input_.read(app).state_ref();
    return std::tuple(compute_line_height(*state, window), compute_row_count(*state), state->multi_line);
  }();
  zuda::style::Style style;
  style.size.width = geometry::Length(geometry::relative(1.0f));
  if (multi_line) {
    style.flex_grow = 1.0f;
    style.size.height = geometry::Length(geometry::relative(1.0f));
    // The minimum is what the rows need, 60 px for 3 rows of 20 px, while the full height and
    // flex_grow let the element fill a taller parent. The count comes from the previous line
    // boxes, as the width isn't known yet.
    style.min_size.height = geometry::Length(Pixels(line_height.value * static_cast<float>(rows)));
  } else {
    style.size.height = geometry::Length(line_height);
  }
  return {window.request_layout(style, std::span<const zuda::layout::LayoutId>(), app), {}};
}

// Works in two updates. The first wraps the text at the final width and checks whether the row
// count moved; the second uses the fresh line boxes to place the caret, then derives the scroll
// offset from the caret and the visible range from the offset. Changing that order would show the
// scroll or the caret of an earlier layout.
zuda::element::NoState TextInputElement::prepaint(const zuda::element::UniqueElementId*,
                                                  const geometry::Bounds<Pixels>& bounds, zuda::element::NoState&,
                                                  zuda::window::Window& window, zuda::app::App& app) {
  const bool rows_changed = text_input_.update(app, [&](TextInput& input, Cx&) {
    auto state = input.state_ref_mut();
    const std::size_t rows_before = compute_row_count(*state);
    // Must be set before the line boxes are computed. A single-line input has no wrap width, so
    // its text runs on and scrolls sideways.
    state->wrap_width = state->multi_line ? std::optional<Pixels>(bounds.size.width) : std::nullopt;
    compute_line_boxes(*state, window);
    return compute_row_count(*state) != rows_before;
  });
  // This frame was laid out, and whatever reads the row count rendered,
  // with the count of the old line boxes (a text set whole, or a new wrap
  // width): the next frame shows the new one, without waiting for another
  // event.
  if (rows_changed) {
    // Holds the input weakly, since it may be gone by the next frame; the failed update is then
    // ignored. The reader is the view whose own size depends on the rows, if one was given.
    window.on_next_frame([input = text_input_.downgrade(), reader = rows_reader_](zuda::window::Window&,
                                                                                  zuda::app::App& app) {
      (void)input.update(app, [](TextInput&, Cx& cx) { cx.notify(); });
      if (reader) app.notify_entity(*reader);
    });
  }
  text_input_.update(app, [&](TextInput& input, Cx& cx) {
    // The lambda closes the mutable borrow of the state, which is borrowed again right below for
    // the caret.
    const Pixels view_height = [&] {
      auto state = input.state_ref_mut();
      const Pixels line_height = compute_line_height(*state, window);
      // Leaves room for the cursor's width, so that a caret after the last glyph of a full line
      // still fits.
      const Pixels width = bounds.size.width - xsystem::xtext::TextCursor::kWidth;
      const geometry::Size<Pixels> view{width, Pixels(line_height.value * static_cast<float>(compute_row_count(*state)))};
      XLOG_DEBUG_T(kTextInputElementLogTarget, "size={:?}, bounds={:?}", view, bounds);
      state->view_size = view;
      // The view counts rows shown and the content counts lines present. With 4 rows, 10 lines and
      // 20 px each, the view is 80 px high and the content 200 px, and the difference can be
      // scrolled.
      state->content_size = {width, Pixels(line_height.value * static_cast<float>(state->line_count))};
      return view.height;
    }();
    // The caret's place in the text, without the scroll offset. It is empty when the cursor's
    // offset falls in no line box.
    const std::optional<zuda::line::PositionHeight> caret_at = [&] {
      const auto state = input.state_ref();
      return state->line_box_index.position_height_from_utf8_ix(state->line_boxes, input.text_cursor_ix(cx));
    }();
    input.text_cursor_entity().update(
        cx, [&](xsystem::xtext::TextCursor& cursor, zuda::entity::Context<xsystem::xtext::TextCursor>&) {
          cursor.place_at(caret_at);
        });
    // Takes the cursor entity, so the cursor has to be placed before this call.
    const geometry::Point<Pixels> offset =
        compute_scroll_offset_from_text_cursor(input.state(), input.text_cursor_entity(), cx);
    auto state = input.state_ref_mut();
    // Stored before the visible range is computed, as that calculation gets the state and has to
    // find the new offset in it.
    state->scroll_handle.set_offset(offset);
    state->visible_range = compute_visible_range(*state, view_height);
    XLOG_DEBUG_T(kTextInputElementLogTarget, "visible_range={}..{}", state->visible_range.start,
                 state->visible_range.end);
  });
  return {};
}

// Draws back to front: the selection, then the glyphs, then the cursor. It relies on prepaint of
// the same frame for line boxes, scroll offset and visible range.
void TextInputElement::paint(const zuda::element::UniqueElementId*, const geometry::Bounds<Pixels>& bounds,
                             zuda::element::NoState&, zuda::element::NoState&, zuda::window::Window& window,
                             zuda::app::App& app) {
  const TextInput& input = text_input_.read(app);
  // Handles, not the entity's state: the updates below lease it out.
  const SharedTextInputState shared_state = input.state();
  const zuda::entity::Entity<xsystem::xtext::TextCursor> text_cursor = input.text_cursor_entity();
  const xsystem::xtext::SharedTextSelection text_selection = input.text_selection();
  // A snapshot, so no borrow of the state is held while the window and the entities are used
  // below.
  const auto [focus_handle, scroll_offset, disabled] = [&] {
    const auto state = shared_state->borrow();
    return std::tuple(state->focus_handle, state->scroll_handle.offset(), state->disabled);
  }();
  const bool focused = window.is_focused(focus_handle.focus_id());
  // The text's origin, moved by the scroll.
  const geometry::Point<Pixels> origin{bounds.origin.x + scroll_offset.x, bounds.origin.y + scroll_offset.y};

  // Set up on each paint, so the handler carries the bounds of the current frame.
  window.handle_input(focus_handle, std::make_unique<zuda::input::ElementInputHandler<TextInput>>(bounds, text_input_),
                      app);
  XLOG_DEBUG_T(kTextInputElementLogTarget, "position={:?}, scroll_offset={:?}", origin, scroll_offset);

  {
    // This block limits the mutable borrow of the selection, which is borrowed again just after it
    // for painting. Both ends are looked up in the current line boxes, so the highlight follows a
    // new wrapping.
    const auto state = shared_state->borrow();
    auto selection = text_selection->borrow_mut();
    selection->set_parent_bounds_(bounds);
    if (const std::optional<xstd::Range> selected = selection->utf8_range()) {
      const LineBoxIndex& index = state->line_box_index;
      selection->place_start_at_(index.position_height_from_utf8_ix(state->line_boxes, selected->start), origin)
          .place_end_at_(index.position_height_from_utf8_ix(state->line_boxes, selected->end), origin);
    }
  }
  // Painted before the text, so the highlight lies under the glyphs.
  text_selection->borrow()->paint(window.paint_context());

  text_input_.update(app, [&](TextInput& input, Cx&) {
    const auto state = input.state_ref_mut();
    const xstd::Range visible = state->visible_range;
    const LineBoxIndex& index = state->line_box_index;
    // Uses the scrolled origin, so boxes scrolled out of the mask are left out before any painting
    // work is done for them.
    const xstd::Range boxes = boxes_to_paint(*state, window.content_mask().bounds, origin.y);
    for (std::size_t i = boxes.start; i < boxes.end; ++i) {
      const zuda::line::LineBox& line_box = state->line_boxes[i];
      const std::size_t segments_before = index.first_segment(i);
      // Turns the visible range into the box's own numbering. With rows 5 to 9 visible, a box
      // starting at segment 4 gets 1 to 5, and one starting at 6 gets 0 to 3, as a start above the
      // box becomes 0. The end may exceed the box's segment count.
      const xstd::Range segments{saturating_sub(visible.start, segments_before),
                                 saturating_sub(visible.end, segments_before)};
      XLOG_DEBUG_T(kTextInputElementLogTarget, "visible_range={}..{}, line_box_segment_ix={}, segment_range={}..{}",
                   visible.start, visible.end, segments_before, segments.start, segments.end);
      // A box that fails to paint is logged and the loop goes on with the next. Its top is added
      // to the scrolled origin to give its place in the window.
      xlog::log_on_error(line_box.paint(state->text_align, std::nullopt, segments, window.paint_context(),
                                        {origin.x, origin.y + index.top(i)}, bounds.size.width));
    }
  });

  // Comes after the text, so the cursor is drawn over it. The caret was placed in text coordinates
  // during prepaint; the scrolled origin given here moves it into the window.
  text_cursor.update(app, [&](xsystem::xtext::TextCursor& cursor, zuda::entity::Context<xsystem::xtext::TextCursor>&) {
    cursor.set_focused_(focused).set_disabled_(disabled).set_parent_position_(origin);
    cursor.paint(window.paint_context());
  });

  // Kept for the events of the next frame; nothing drawn changed, so no
  // notification: one would make the next frame render the input again,
  // whatever that frame is drawn for.
  text_input_.update(app, [&](TextInput& input, Cx&) {
    auto state = input.state_ref_mut();
    state->line_boxes_fresh = false;
    state->bounds = bounds;
  });

  // Once per event (in the capture phase, which nothing stops before it),
  // wherever the pointer is.
  window.on_mouse_event<zuda::mouse::MouseMoveEvent>(util::weak_handler(
      text_input_.downgrade(), [](TextInput& input, const zuda::mouse::MouseMoveEvent& event,
                                  zuda::dispatch::DispatchPhase phase, zuda::window::Window& window, Cx& cx) {
        if (phase != zuda::dispatch::DispatchPhase::Capture) return;
        // Moves without the left button held are plain hovering and must not extend a selection.
        if (event.pressed_button != zuda::mouse::MouseButton::Left) return;
        input.on_drag_move(event, window, cx);
      }));
}

}  // namespace headless::text_input
