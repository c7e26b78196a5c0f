#include "zuda/line/line_box.h"

#include "xlog/xlog.h"

namespace zuda::line {
namespace {

constexpr std::string_view kLineBoxLogTarget = "zuda::line::line_box::line_box";

using geometry::Pixels;
using geometry::Point;

}  // namespace

std::optional<std::size_t> LineBox::utf8_ix_from_position(Point<Pixels> point) const {
  const std::size_t count = segment_count();
  if (count == 0) return std::nullopt;
  // The segment at the point's height; above the box the first, below it the last.
  std::size_t k = 0;
  Pixels bottom = segment(0).height;
  while (k + 1 < count && !(bottom.value > point.y.value)) bottom += segment(++k).height;
  const Segment& at = segment(k);
  const Pixels x = point.x.value > at.width.value ? at.width : point.x;
  return state->utf8_ix_from_position_x(at.x + static_cast<double>(x.value));
}

std::optional<std::size_t> LineBox::utf8_ix_from_segment_ix_and_preferred_position_x(std::size_t segment_ix,
                                                                                     Pixels x) const {
  if (segment_ix >= segment_count()) return std::nullopt;
  const Segment& at = segment(segment_ix);
  if (x.value < at.width.value) {
    if (const auto ix = state->utf8_ix_from_position_x(at.x + static_cast<double>(x.value))) return *ix + utf8_ix;
  }
  return utf8_ix + at.utf8_ix + at.len;
}

std::optional<Point<Pixels>> LineBox::position_from_utf8_ix(std::size_t ix) const {
  XLOG_DEBUG_T(kLineBoxLogTarget, "position_from_utf8_ix, len={}, utf8_ix={}", len(), ix);
  if (ix > len()) return std::nullopt;
  Pixels top;
  for (std::size_t k = 0; k < segment_count(); ++k) {
    if (segment_end(k) >= ix) {
      const Point<Pixels> position{Pixels::from_f64(state->position_x_from_utf8_ix(ix) - segment(k).x), top};
      XLOG_DEBUG_T(kLineBoxLogTarget, "segment, position={:?}", position);
      return position;
    }
    top += segment(k).height;
  }
  const Point<Pixels> origin{};
  XLOG_DEBUG_T(kLineBoxLogTarget, "position={:?}", origin);
  return origin;
}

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
  Pixels top;
  for (std::size_t k = 0; k < count; ++k) {
    const Segment& at = segment(k);
    const std::size_t end = segment_end(k);
    if (end < ix) {
      top += at.height;
      continue;
    }
    if (at.len == 0) return {{Pixels(), top}, at.height};
    if (ix < end || k + 1 == count) {
      const Pixels x = from(ix, at);
      XLOG_DEBUG_T(kLineBoxLogTarget, "segment, utf8_ix={}, x={:?}", ix, x);
      return {{x, top}, at.height};
    }
    // A wrap boundary: the caret starts the lower visual line.
    const Segment& next = segment(k + 1);
    const Pixels x = from(ix, next);
    XLOG_DEBUG_T(kLineBoxLogTarget, "next segment, x={:?}", x);
    return {{x, top + at.height}, next.height};
  }
  return {{Pixels(), top}, count == 0 ? state->height : segment(count - 1).height};
}

}  // namespace zuda::line
