/*
 * Converts between byte indices in a wrapped line's text and points in its box, by way of
 * segments, one to a visual line. A query first picks a segment, by index or by y, then asks the
 * shared state for the x or index along the unwrapped row, shifting by the segment's own x. A
 * segment that is not settled is never measured: its start stands in for the answer.
 */
#include "zuda/line/line_box.h"

#include "line/first_segment_where.h"
#include "xlog/xlog.h"

namespace zuda::line {
namespace {

constexpr std::string_view kLineBoxLogTarget = "zuda::line::line_box::line_box";

using geometry::Pixels;
using geometry::Point;

}  // namespace

// The first segment ending at or after the index wins, so a wrap boundary belongs to the upper
// segment. With segments 0-5 and 5-9, index 5 gives 0, and index 10 gives the segment count, which
// callers must check before using it.
std::size_t LineBox::segment_ix_from_utf8_ix(std::size_t ix) const {
  return detail::first_segment_where(segment_count(), [&](std::size_t k) { return segment_end(k) >= ix; });
}

std::optional<std::size_t> LineBox::segment_ix_from_y(Pixels y) const {
  const std::size_t count = segment_count();
  if (count == 0) return std::nullopt;
  // Among all but the last: below them all, the last one answers.
  return detail::first_segment_where(count - 1, [&](std::size_t k) {
    const Segment at = segment(k);
    return (at.top + at.height).value > y.value;
  });
}

std::optional<std::size_t> LineBox::utf8_ix_from_position(Point<Pixels> point) const {
  const std::optional<std::size_t> k = segment_ix_from_y(point.y);
  if (!k) return std::nullopt;
  const Segment at = segment(*k);
  if (!state->segment_is_settled(*k)) return at.utf8_ix;
  // Without this clamp, a point right of a short visual line would land in text wrapped further
  // down the row.
  const Pixels x = point.x.value > at.width.value ? at.width : point.x;
  return state->utf8_ix_from_position_x(*k, at.x + static_cast<double>(x.value));
}

// Unlike utf8_ix_from_position, adds the box's own utf8_ix to the result. An x at or past the
// segment's width gives the segment's end.
std::optional<std::size_t> LineBox::utf8_ix_from_segment_ix_and_preferred_position_x(std::size_t segment_ix,
                                                                                     Pixels x) const {
  if (segment_ix >= segment_count()) return std::nullopt;
  const Segment at = segment(segment_ix);
  if (!state->segment_is_settled(segment_ix)) return utf8_ix + at.utf8_ix;
  if (x.value < at.width.value) {
    if (const auto ix = state->utf8_ix_from_position_x(segment_ix, at.x + static_cast<double>(x.value))) {
      return *ix + utf8_ix;
    }
  }
  return utf8_ix + at.utf8_ix + at.len;
}

std::optional<Point<Pixels>> LineBox::position_from_utf8_ix(std::size_t ix) const {
  XLOG_DEBUG_T(kLineBoxLogTarget, "position_from_utf8_ix, len={}, utf8_ix={}", len(), ix);
  if (ix > len()) return std::nullopt;
  const std::size_t k = segment_ix_from_utf8_ix(ix);
  if (k == segment_count()) {
    const Point<Pixels> origin{};
    XLOG_DEBUG_T(kLineBoxLogTarget, "position={:?}", origin);
    return origin;
  }
  const Segment at = segment(k);
  if (!state->segment_is_settled(k)) return Point<Pixels>{Pixels(), at.top};
  const Point<Pixels> position{Pixels::from_f64(state->position_x_from_utf8_ix(ix) - at.x), at.top};
  XLOG_DEBUG_T(kLineBoxLogTarget, "segment, position={:?}", position);
  return position;
}

// Differs from position_from_utf8_ix at a wrap boundary, which that method leaves at the upper
// line's right end.
PositionHeight LineBox::position_height_from_utf8_ix(std::size_t ix) const {
  // Where a segment starts: at its first character, or, where text reading
  // right to left may put that character anywhere in it, at its left edge.
  const bool left_to_right = state->reads_left_to_right();
  const auto start_x = [&](const Segment& segment) {
    return left_to_right ? state->position_x_from_utf8_ix(segment.utf8_ix) : segment.x;
  };
  // Measured from a segment's start in double, then narrowed: both lie far
  // along the row on a long line, the caret near the segment's start.
  const auto from = [&](std::size_t ix, const Segment& segment) {
    return Pixels::from_f64(state->position_x_from_utf8_ix(ix) - start_x(segment));
  };
  const std::size_t count = segment_count();
  const std::size_t k = segment_ix_from_utf8_ix(ix);
  if (k == count) {
    if (count == 0) return {{Pixels(), Pixels()}, size().height};
    const Segment last = segment(count - 1);
    return {{Pixels(), last.top + last.height}, last.height};
  }
  const Segment at = segment(k);
  // An empty segment ends where it starts, so the boundary case below would push its caret down a
  // line.
  if (at.len == 0) return {{Pixels(), at.top}, at.height};
  if (!state->segment_is_settled(k)) return {{Pixels(), at.top}, at.height};
  if (ix < segment_end(k) || k + 1 == count) {
    const Pixels x = from(ix, at);
    XLOG_DEBUG_T(kLineBoxLogTarget, "segment, utf8_ix={}, x={:?}", ix, x);
    return {{x, at.top}, at.height};
  }
  // A wrap boundary: the caret starts the lower visual line.
  const Segment next = segment(k + 1);
  if (!state->segment_is_settled(k + 1)) return {{Pixels(), next.top}, next.height};
  const Pixels x = from(ix, next);
  XLOG_DEBUG_T(kLineBoxLogTarget, "next segment, x={:?}", x);
  return {{x, next.top}, next.height};
}

}  // namespace zuda::line
