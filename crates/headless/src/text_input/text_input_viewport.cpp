#include "headless/text_input/text_input_viewport.h"

#include <algorithm>
#include <optional>
#include <ranges>
#include <span>
#include <string_view>

#include "geometry/size.h"
#include "xlog/xlog.h"
#include "zuda/app/app_templates.h"
#include "zuda/line/line_box.h"
#include "zuda/line/position_height.h"

namespace headless::text_input {

namespace {
constexpr std::string_view kScrollTarget = "headless::components::text_input::xcompute_scroll_offset";
constexpr std::string_view kVerticalTarget = "headless::components::text_area::xcompute_text_cursor_utf8_ix";

// One axis: the offset that keeps [start, start + extent) inside [0, view),
// the far edge first; a NaN anywhere leaves it.
float keep_in_view(float offset, float start, float extent, float view) {
  if (offset + start + extent > view) return view - start - extent;
  if (offset + start < 0.0f) return -start;
  return offset;
}

// One axis: `offset` within [min(0, view − content), 0], so the content's
// far end never stops short of the view's while some of it lies hidden.
float clamp_to_content(float offset, float view, float content) {
  return std::clamp(offset, std::min(0.0f, view - content), 0.0f);
}

// The widest laid-out line.
float widest_line(const TextInputState& state) {
  float widest = 0.0f;
  for (const zuda::line::LineBox& box : state.line_boxes) widest = std::max(widest, box.size().width.value);
  return widest;
}

// `offset` scrolled no further than the text reaches: its rows down, its
// widest line across (content_size is as wide as the view, so the lines
// are measured, and only when the text is scrolled sideways at all).
geometry::Point<geometry::Pixels> clamp_to_content(const TextInputState& state,
                                                   geometry::Point<geometry::Pixels> offset) {
  const float x =
      offset.x.value < 0.0f ? clamp_to_content(offset.x.value, state.view_size.width.value, widest_line(state)) : 0.0f;
  return {geometry::Pixels(x), geometry::Pixels(clamp_to_content(offset.y.value, state.view_size.height.value,
                                                                 state.content_size.height.value))};
}
}  // namespace

std::size_t compute_row_count(const TextInputState& state) {
  if (state.rows) return *state.rows;
  std::size_t rows = state.line_count;
  if (state.max_rows) rows = std::min(rows, *state.max_rows);
  if (state.min_rows) rows = std::max(rows, *state.min_rows);
  return std::max<std::size_t>(rows, 1);
}

geometry::Point<geometry::Pixels> compute_scroll_offset_from_text_cursor(
    const SharedTextInputState& state, const zuda::entity::Entity<xsystem::xtext::TextCursor>& text_cursor,
    zuda::app::App& app) {
  const bool outdated = text_cursor.read(app).is_scroll_offset_outdated();
  text_cursor.update(app, [](xsystem::xtext::TextCursor& cursor, zuda::entity::Context<xsystem::xtext::TextCursor>&) {
    cursor.set_scroll_offset_outdated_(false);
  });
  const auto input = state->borrow();
  const geometry::Point<geometry::Pixels> offset = clamp_to_content(*input, input->scroll_handle.offset());
  if (!outdated) return offset;

  const zuda::line::PositionHeight caret = text_cursor.read(app).position_height();
  const geometry::Size<geometry::Pixels> view = input->view_size;
  // Horizontally the caret's x stays inside the view, which is the caret's
  // width narrower than the element, so the painted caret fits.
  const geometry::Point<geometry::Pixels> new_offset = clamp_to_content(
      *input,
      {geometry::Pixels(keep_in_view(offset.x.value, caret.position.x.value, 0.0f, view.width.value)),
       geometry::Pixels(keep_in_view(offset.y.value, caret.position.y.value, caret.height.value, view.height.value))});
  XLOG_DEBUG_T(kScrollTarget,
               "scroll_offset.y={}, text_cursor_position.y={}, text_cursor_height={}, size.height={}, "
               "new_scroll_offset.y={}",
               offset.y, caret.position.y, caret.height, view.height, new_offset.y);
  XLOG_DEBUG_T(kScrollTarget, "scroll_offset={:?}, new_scroll_offset={:?}", offset, new_offset);
  return new_offset;
}

xstd::Range compute_visible_range(const TextInputState& state, geometry::Pixels height) {
  const float offset_y = state.scroll_handle.offset().y.value;
  const float top = -offset_y;
  const float bottom = height.value - offset_y;
  // Both conditions hold from some segment on (tops only grow), so each is
  // found in the box that holds the boundary: the first box meeting it with
  // its last segment, then that box's first segment meeting it.
  const LineBoxIndex& index = state.line_box_index;
  const std::span<const zuda::line::LineBox> boxes = state.line_boxes;
  const auto box_ixs = std::views::iota(std::size_t{0}, boxes.size());
  const auto first_segment_where = [&](auto&& holds) -> std::optional<std::size_t> {
    const auto box = std::ranges::partition_point(box_ixs, [&](std::size_t i) {
      const std::size_t count = boxes[i].segment_count();
      if (count == 0) return true;
      const float last_height = boxes[i].segment(count - 1).height.value;
      return !holds(index.top(i + 1).value - last_height, last_height);
    });
    if (box == box_ixs.end()) return std::nullopt;
    const std::size_t i = *box;
    const zuda::line::LineBox& holding = boxes[i];
    const auto segment_ixs = std::views::iota(std::size_t{0}, holding.segment_count());
    const auto segment = std::ranges::partition_point(segment_ixs, [&](std::size_t k) {
      const zuda::line::Segment& at = holding.segment(k);
      return !holds((index.top(i) + at.top).value, at.height.value);
    });
    if (segment == segment_ixs.end()) return std::nullopt;
    return index.first_segment(i) + *segment;
  };
  const std::optional<std::size_t> start =
      first_segment_where([&](float y, float height) { return y + height >= top; });
  const std::optional<std::size_t> end = first_segment_where([&](float y, float) { return y >= bottom; });
  return {start.value_or(0), end.value_or(state.line_count)};
}

std::optional<std::size_t> compute_text_cursor_utf8_ix(const TextInputState& state, std::size_t utf8_ix,
                                                       geometry::Pixels preferred_x, std::int64_t direction) {
  XLOG_DEBUG_T(kVerticalTarget, "text_cursor_utf8_ix={}, text_cursor_preferred_position_x={}, direction={}", utf8_ix,
               preferred_x, direction);
  const LineBoxIndex& index = state.line_box_index;
  const std::optional<std::size_t> segment_ix = index.segment_ix_from_utf8_ix(state.line_boxes, utf8_ix);
  if (!segment_ix) return std::nullopt;
  const std::size_t segments = index.segment_count();
  const auto last = static_cast<std::int64_t>(segments == 0 ? 0 : segments - 1);
  const auto from = static_cast<std::int64_t>(*segment_ix);
  // Saturating: a page count may be as large as an int64 holds.
  const std::int64_t target = direction < 0 ? (direction < -from ? 0 : from + direction)
                                            : (direction > last - from ? last : from + direction);
  const auto new_segment_ix = static_cast<std::size_t>(target);
  const auto [line_box_ix, line_box_segment_ix] =
      index.line_box_ix_line_box_segment_ix_from_segment_ix(state.line_boxes, new_segment_ix);
  XLOG_DEBUG_T(kVerticalTarget, "segment_ix={}, new_segment_ix={}", *segment_ix, new_segment_ix);
  XLOG_DEBUG_T(kVerticalTarget, "line_box_ix={}, line_box_segment_ix={}", line_box_ix, line_box_segment_ix);
  if (line_box_ix >= state.line_boxes.size()) return std::nullopt;
  std::optional<std::size_t> found =
      state.line_boxes[line_box_ix].utf8_ix_from_segment_ix_and_preferred_position_x(line_box_segment_ix, preferred_x);
  if (!found) return std::nullopt;
  if (new_segment_ix == *segment_ix && line_box_ix == 0 && line_box_segment_ix == 0) found = 0;
  XLOG_DEBUG_T(kVerticalTarget, "new_text_cursor_utf8_ix={}", *found);
  return found;
}

}  // namespace headless::text_input
