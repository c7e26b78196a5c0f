/*
 * Turns byte ranges and window points into places in the text, and text ranges back into window
 * bounds. The range helpers cut out-of-bounds input down to the text instead of rejecting it. The
 * position helpers read the line boxes and their index as last laid out, so a current layout must
 * come first.
 */
#include "headless/text_input/text_input_like.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>

#include "zuda/line/line_box.h"
#include "zuda/line/position_height.h"
#include "zuda/line/segment.h"

namespace headless::text_input::detail {

namespace {
// UTF-8 bytes after a character's first have the form 10xxxxxx: é is C3 A9, and A9 & C0 gives 80.
bool is_continuation_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }
}  // namespace

xstd::Range clamp_range(std::string_view text, xstd::Range range) {
  // The end is cut first and the start then held to it, so a reversed range turns empty: {7, 3} on
  // five bytes becomes {3, 3}.
  const std::size_t end = std::min(range.end, text.size());
  return {std::min(range.start, end), end};
}

xstd::TextBlock splice(std::string_view text, xstd::Range range, std::string_view new_text) {
  // Without the clamp, substr would throw for a start past the text. Replacing {1, 3} of "hello"
  // by "a" joins "h", "a" and "lo".
  const xstd::Range clamped = clamp_range(text, range);
  return xstd::TextBlock::concat({text.substr(0, clamped.start), new_text, text.substr(clamped.end)});
}

std::size_t char_boundary_at_or_after(std::string_view text, std::size_t ix) {
  ix = std::min(ix, text.size());
  while (ix < text.size() && is_continuation_byte(text[ix])) ++ix;
  return ix;
}

std::size_t utf8_ix_for_window_point(const TextInputState& state, geometry::Point<geometry::Pixels> point) {
  const geometry::Point<geometry::Pixels> offset = state.scroll_handle.offset();
  // The scroll offset is negative once scrolled, so subtracting it adds the hidden part: 10 below
  // the top at offset -30 is 40 into the text.
  const geometry::Point<geometry::Pixels> in_text{point.x - state.bounds.origin.x - offset.x,
                                                  point.y - state.bounds.origin.y - offset.y};
  const std::string_view text(state.text);
  // The line boxes may show a placeholder or a mask: the byte found is
  // brought back into the text and onto one of its character boundaries.
  return char_boundary_at_or_after(
      text, state.line_box_index.utf8_ix_from_position(state.line_boxes, in_text).value_or(0));
}

xstd::Range home_end_range(const TextInputState& state, std::size_t caret) {
  const std::string_view text(state.text);
  const xstd::Range whole{0, text.size()};
  // While the placeholder shows, the boxes hold its byte offsets, not the text's, so no row can be
  // taken from them.
  if (!state.multi_line || state.is_placeholder_showing()) return whole;
  const std::optional<std::size_t> segment_ix = state.line_box_index.segment_ix_from_utf8_ix(state.line_boxes, caret);
  if (!segment_ix) return whole;
  const auto [box_ix, row] =
      state.line_box_index.line_box_ix_line_box_segment_ix_from_segment_ix(state.line_boxes, *segment_ix);
  const zuda::line::LineBox& box = state.line_boxes[box_ix];
  if (row >= box.segment_count()) return whole;
  const std::size_t start = box.utf8_ix + box.segment(row).utf8_ix;
  // Segment offsets count from the box's start. A wrapped row stops one character before its end:
  // a box at 10 with a segment end of 5 gives 14 in ASCII text.
  const std::size_t end = row + 1 < box.segment_count() ? xstd::previous_utf8_ix(text, box.utf8_ix + box.segment_end(row))
                                                        : box.utf8_ix + box.len();
  // Boxes laid out before a text set whole may not fit the text yet.
  return {char_boundary_at_or_after(text, start), char_boundary_at_or_after(text, std::max(start, end))};
}

geometry::Bounds<geometry::Pixels> bounds_for_utf8_range(const TextInputState& state, xstd::Range range,
                                                         geometry::Bounds<geometry::Pixels> element_bounds) {
  const auto start = state.line_box_index.position_height_from_utf8_ix(state.line_boxes, range.start);
  const auto end = state.line_box_index.position_height_from_utf8_ix(state.line_boxes, range.end);
  XLOG_DEBUG_T(kTextInputLikeTarget, "start_origin={}, end_origin={}",
               start ? fmt::format("Some({:?})", start->position) : std::string("None"),
               end ? fmt::format("Some({:?})", end->position) : std::string("None"));
  // The top of the start, the bottom of the end; a position the line boxes
  // lack counts as the text's origin.
  const geometry::Point<geometry::Pixels> top_left = start ? start->position : geometry::Point<geometry::Pixels>{};
  const geometry::Point<geometry::Pixels> bottom_right =
      end ? geometry::Point<geometry::Pixels>{end->position.x, end->position.y + end->height}
          : geometry::Point<geometry::Pixels>{};
  // Added here, where utf8_ix_for_window_point subtracts it, as this goes from text to window:
  // origin y 100, offset -20 and row top 20 give 100.
  const geometry::Point<geometry::Pixels> offset = state.scroll_handle.offset();
  return {{element_bounds.origin.x + offset.x + top_left.x, element_bounds.origin.y + offset.y + top_left.y},
          {bottom_right.x - top_left.x, bottom_right.y - top_left.y}};
}

}  // namespace headless::text_input::detail
