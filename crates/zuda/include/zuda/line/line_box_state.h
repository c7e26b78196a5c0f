#pragma once

// LineBoxState: the shaped and wrapped state of one hard line: its Line and
// the segments (visual lines) it was cut into.
//
// Life cycle: the line layout cache builds the state of a non-empty line on
// a miss — the platform shapes the Line (or the cache finds it shaped for
// another width), `unwrapped` gives it one segment, `wrap` recuts it when a
// wrap width is given — then shares it read-only with every LineBox that
// shows the line. The Line itself is shared by the states of that line at
// every width, clamp and wrap mode: wrapping only reads it. A line that
// does not read left to right throughout is the exception: its wrapped
// state draws a Line of its own, its runs cut and reordered by segment, and
// holds the shaped one beside it for the next width.
// Empty lines get `empty` states, built by the shaper and never cached.
//
// Wrapping rules (WrapNormal): a line breaks only where a glyph overflows
// the wrap width, and then before the last break candidate: a character
// that is neither a word character (xstd::xtext::is_word_char) nor a space,
// or a word character right after a space, i.e. the start of a word. A word
// wider than the line has no candidate inside it and overflows until its
// last character. WrapAnywhere makes every character a candidate;
// WrapBreakWord breaks at the first overflowing glyph even inside a word. A
// line clamp stops wrapping once that many segments exist: the last one
// holds the rest of the line, however wide. Inline elements standing right
// before the glyph a segment starts at begin that segment with it.
//
// Line boxes, painting, hit-testing and the caret read a state through its
// queries (segment_count, segment, glyph_runs and the positions along the
// row), never through the segments and the line's items themselves: those
// are how the state is built, not what it answers.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>

#include "geometry/pixels.h"
#include "zuda/line/span_element_layout.h"
#include "zuda/line/line.h"
#include "zuda/line/segment.h"
#include "zuda/line/segment_glyph_runs.h"
#include "zuda/style/text_style.h"
#include "zuda/util/small_vec.h"

namespace zuda::line {

struct LineBoxState {
  std::shared_ptr<const Line> line;  // never null
  // The Line `line` was cut from, when it was (a wrapped line that does not
  // read left to right): held so that a new width wraps it again rather
  // than shaping it. Null otherwise, `line` being the shaped one.
  std::shared_ptr<const Line> cut_from{};
  util::SmallVec<Segment, 1> segments{};
  // The inline elements as wrapping placed them: origins relative to the
  // line box. Absent when the line was not wrapped or has none.
  std::optional<util::SmallVec<line::SpanElementLayout, 1>> span_element_layouts{};
  std::optional<geometry::Pixels> wrap_width{};
  geometry::Pixels width{};
  geometry::Pixels height{};

  // Bytes of the hard line.
  std::size_t len() const { return line->len(); }
  // The segments, top to bottom.
  std::size_t segment_count() const { return segments.size(); }
  const Segment& segment(std::size_t k) const { return segments[k]; }
  // Where segment `k`'s bytes end: the next segment's start, or the line's end.
  std::size_t segment_end(std::size_t k) const { return k + 1 < segments.size() ? segments[k + 1].utf8_ix : len(); }
  // The glyph runs segment `k` draws (segment_glyph_runs.h).
  SegmentGlyphRuns glyph_runs(std::size_t k) const {
    return {{line->items.data(), line->items.size()}, segments[k], k + 1 < segments.size() ? &segments[k + 1] : nullptr};
  }
  // Line::reads_left_to_right, position_x_from_utf8_ix and
  // utf8_ix_from_position_x of the line the segments cut.
  bool reads_left_to_right() const { return line->reads_left_to_right(); }
  double position_x_from_utf8_ix(std::size_t ix) const { return line->position_x_from_utf8_ix(ix); }
  std::optional<std::size_t> utf8_ix_from_position_x(double x) const { return line->utf8_ix_from_position_x(x); }

  // The state of an empty hard line: no glyphs, one empty segment as tall as
  // `line_height` or the tallest inline element, which sit side by side
  // from x 0.
  static LineBoxState empty(std::optional<std::span<const line::SpanElementLayout>> span_element_layouts,
                            geometry::Pixels line_height);

  // `line` (not null) on one segment spanning all of it.
  static LineBoxState unwrapped(std::shared_ptr<const Line> line);

  // Recuts the freshly unwrapped state into segments no wider than
  // `wrap_width` (see the rules above), at most `line_clamp` of them, and
  // places the inline elements on their segments.
  void wrap(std::optional<std::size_t> line_clamp, std::optional<style::OverflowWrap> overflow_wrap,
            geometry::Pixels wrap_width);
};

}  // namespace zuda::line
