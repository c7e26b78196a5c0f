#pragma once

// LineBox: one hard line of a laid-out text (the text between two line
// breaks): how it is drawn (its style runs), its shared shaped-and-wrapped
// state, and where it starts in the whole text. A text block is a list of
// line boxes, one per hard line; see line_box_sliceable.h for the queries
// over a block.
//
// Positions are in pixels from the top left of the line box, y down. A
// segment occupies [its top, its top + height); its bytes run from its
// utf8_ix to the next segment's (the line's end for the last).
//
// At a wrap boundary — the byte where one segment ends and the next begins —
// a position belongs to the upper segment (the end of the upper visual
// line), a caret to the lower one (the start of the lower visual line).

#include <cstddef>
#include <memory>
#include <optional>
#include <span>

#include <fmt/core.h>

#include "geometry/pixels.h"
#include "geometry/point.h"
#include "geometry/size.h"
#include "xstd/error.h"
#include "xstd/range.h"
#include "xstd/shared_string.h"
#include "zuda/line/line_box_state.h"
#include "zuda/line/line_style_run.h"
#include "zuda/line/position_height.h"
#include "zuda/line/segment.h"
#include "zuda/style/text_style.h"
#include "zuda/util/debug_formatter.h"
#include "zuda/util/small_vec.h"

namespace zuda::window {
class PaintContext;
}

namespace zuda::line {

// Where each segment of a line box begins in its style runs (line_paint.cpp).
struct SegmentStyleStarts;

struct LineBox {
  // Most lines are drawn in one style, so one run is kept inline and more
  // go to the heap: a box is 152 bytes, and ten thousand pasted lines lay
  // out in 1.5 MB of boxes (room for 32 runs inline took 34 MB).
  using StyleRuns = util::SmallVec<LineStyleRun, 1>;

  StyleRuns line_style_runs;
  std::shared_ptr<const LineBoxState> state;
  std::size_t utf8_ix = 0;  // where the hard line starts in the whole text
  // Made by the first paint of a segment after the first, so that a
  // segment starts in its style without going over the glyphs before it.
  mutable std::shared_ptr<const SegmentStyleStarts> segment_style_starts{};

  // Bytes of the hard line, its line break excluded.
  std::size_t len() const { return state->len(); }
  geometry::Size<geometry::Pixels> size() const { return state->size(); }
  std::size_t segment_count() const { return state->segment_count(); }
  // The segments with glyphs (line_box_state.h: the lazy form); a position
  // in one below them lies at its start.
  std::size_t settled_segment_count() const { return state->settled_segment_count(); }
  Segment segment(std::size_t k) const { return state->segment(k); }
  // Where segment `k`'s bytes end, relative to the line.
  std::size_t segment_end(std::size_t k) const { return state->segment_end(k); }

  // The segments are found by binary search over their start bytes and
  // tops, which only grow down the box: no query walks the segments
  // before the one it answers for, however long the line.

  // The segment holding byte `ix` (relative to the line): the upper one at
  // a wrap boundary. The segment count beyond the line.
  std::size_t segment_ix_from_utf8_ix(std::size_t ix) const;
  // The segment at height `y`: the first whose bottom lies below y, the
  // last one below the box. None without segments.
  std::optional<std::size_t> segment_ix_from_y(geometry::Pixels y) const;

  // The byte, relative to the line, under `point`: in the segment at the
  // point's height (the first one above the box, the last one below it),
  // at x clamped to the segment's width. None without segments.
  std::optional<std::size_t> utf8_ix_from_position(geometry::Point<geometry::Pixels> point) const;

  // Where moving the caret onto segment `segment_ix` at the preferred `x`
  // lands, as a byte index in the whole text: the glyph under x, or the
  // segment's end when x lies beyond it. None for a segment index out of
  // range.
  std::optional<std::size_t> utf8_ix_from_segment_ix_and_preferred_position_x(std::size_t segment_ix,
                                                                              geometry::Pixels x) const;

  // Where byte `ix` (relative to the line) is drawn: on the upper segment at
  // a wrap boundary. None beyond the line.
  std::optional<geometry::Point<geometry::Pixels>> position_from_utf8_ix(std::size_t ix) const;

  // Where the caret before byte `ix` (relative to the line) is drawn and how
  // tall: on the lower segment at a wrap boundary. Beyond the line, below
  // the last segment at x 0.
  PositionHeight position_height_from_utf8_ix(std::size_t ix) const;

  // Paints the line into the window's next frame with its top left at
  // `origin`, each segment aligned within `available_width`; a segment wider
  // than that is cut before `ellipsis`, when given. Only the segments of
  // `visible_segments` (all when none) are painted, each still at its own
  // height and in the style its text has. What the window's content mask
  // hides is not visited: segments above or below it, and the rest of a
  // segment past its right edge. Stops at the first glyph that cannot be
  // painted and returns its error (line_paint.h tells how a line is painted).
  xstd::Result<void> paint(style::TextAlign align, const std::optional<xstd::SharedString>& ellipsis,
                           std::optional<xstd::Range> visible_segments, window::PaintContext& paint,
                           geometry::Point<geometry::Pixels> origin, geometry::Pixels available_width) const;
};

}  // namespace zuda::line

// "LineBox { len: 5, segment_len: 1, utf8_ix: 0 }".
template <>
struct fmt::formatter<zuda::line::LineBox> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const zuda::line::LineBox& line_box, fmt::format_context& ctx) const;
};
