#include "zuda/line/line_box.h"

#include "xlog/xlog.h"

namespace zuda::line {
namespace {

constexpr std::string_view kLineBoxLogTarget = "zuda::line::line_box::line_box";

using geometry::Pixels;
using geometry::Point;

// Where segment `k` ends: the next segment's start, or the line's end.
std::size_t segment_end(std::span<const Segment> segments, std::size_t k, std::size_t line_len) {
  return k + 1 < segments.size() ? segments[k + 1].utf8_ix : line_len;
}

}  // namespace

std::optional<std::size_t> LineBox::utf8_ix_from_position(Point<Pixels> point) const {
  const std::span<const Segment> all = segments();
  if (all.empty()) return std::nullopt;
  // The segment at the point's height; above the box the first, below it the last.
  const Segment* segment = &all.back();
  Pixels bottom;
  for (const Segment& candidate : all) {
    bottom += candidate.height;
    if (bottom.value > point.y.value) {
      segment = &candidate;
      break;
    }
  }
  const Pixels x = point.x.value > segment->width.value ? segment->width : point.x;
  return state->line->utf8_ix_from_position_x(segment->x + static_cast<double>(x.value));
}

std::optional<std::size_t> LineBox::utf8_ix_from_segment_ix_and_preferred_position_x(std::size_t segment_ix,
                                                                                     Pixels x) const {
  const std::span<const Segment> all = segments();
  if (segment_ix >= all.size()) return std::nullopt;
  const Segment& segment = all[segment_ix];
  if (x.value < segment.width.value) {
    if (const auto ix = state->line->utf8_ix_from_position_x(segment.x + static_cast<double>(x.value))) {
      return *ix + utf8_ix;
    }
  }
  return utf8_ix + segment.utf8_ix + segment.len;
}

std::optional<Point<Pixels>> LineBox::position_from_utf8_ix(std::size_t ix) const {
  XLOG_DEBUG_T(kLineBoxLogTarget, "position_from_utf8_ix, len={}, utf8_ix={}", len(), ix);
  if (ix > len()) return std::nullopt;
  const std::span<const Segment> all = segments();
  Pixels top;
  for (std::size_t k = 0; k < all.size(); ++k) {
    if (segment_end(all, k, len()) >= ix) {
      const Point<Pixels> position{Pixels::from_f64(state->line->position_x_from_utf8_ix(ix) - all[k].x), top};
      XLOG_DEBUG_T(kLineBoxLogTarget, "segment, position={:?}", position);
      return position;
    }
    top += all[k].height;
  }
  const Point<Pixels> origin{};
  XLOG_DEBUG_T(kLineBoxLogTarget, "position={:?}", origin);
  return origin;
}

PositionHeight LineBox::position_height_from_utf8_ix(std::size_t ix) const {
  const std::span<const Segment> all = segments();
  const Line& line = *state->line;
  // Where a segment starts: at its first character, or, where text reading
  // right to left may put that character anywhere in it, at its left edge.
  const bool left_to_right = line.reads_left_to_right();
  const auto start_x = [&](const Segment& segment) {
    return left_to_right ? line.position_x_from_utf8_ix(segment.utf8_ix) : segment.x;
  };
  // Measured from a segment's start in double, then narrowed: both lie far
  // along the row on a long line, the caret near the segment's start.
  const auto from = [&](std::size_t ix, const Segment& segment) {
    return Pixels::from_f64(line.position_x_from_utf8_ix(ix) - start_x(segment));
  };
  Pixels top;
  for (std::size_t k = 0; k < all.size(); ++k) {
    const Segment& segment = all[k];
    const std::size_t end = segment_end(all, k, len());
    if (end < ix) {
      top += segment.height;
      continue;
    }
    if (segment.len == 0) return {{Pixels(), top}, segment.height};
    if (ix < end || k + 1 == all.size()) {
      const Pixels x = from(ix, segment);
      XLOG_DEBUG_T(kLineBoxLogTarget, "segment, utf8_ix={}, x={:?}", ix, x);
      return {{x, top}, segment.height};
    }
    // A wrap boundary: the caret starts the lower visual line.
    const Segment& next = all[k + 1];
    const Pixels x = from(ix, next);
    XLOG_DEBUG_T(kLineBoxLogTarget, "next segment, x={:?}", x);
    return {{x, top + segment.height}, next.height};
  }
  return {{Pixels(), top}, all.empty() ? state->height : all.back().height};
}

}  // namespace zuda::line
