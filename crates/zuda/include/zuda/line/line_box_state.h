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
//
// The lazy form: a long line whose caller settles the rows it shows is
// held as a LazyLineBoxState (lazy_line_box_state.h), laid out and wrapped
// only as far down as it was settled, with estimated segments below. The
// queries answer for both forms; only settled segments have glyphs, and a
// position in an estimated one lies at its start. `line` and the eager
// fields are unset in this form.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>

#include "geometry/pixels.h"
#include "geometry/size.h"
#include "zuda/line/lazy_line_box_state.h"
#include "zuda/line/line.h"
#include "zuda/line/span_element_layout.h"
#include "zuda/line/segment.h"
#include "zuda/line/segment_glyph_runs.h"
#include "zuda/style/text_style.h"
#include "zuda/util/small_vec.h"

namespace zuda::line {

struct LineBoxState {
  std::shared_ptr<const Line> line;  // never null in the eager form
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
  // The lazy form, when set. Shared states are immutable but for this:
  // settling it further is the line layout cache's (settle_to), on the
  // thread that lays the window out, before anything reads it.
  std::shared_ptr<LazyLineBoxState> lazy{};

  // Bytes of the hard line.
  std::size_t len() const { return lazy ? lazy->len() : line->len(); }
  // The box: the width of its widest segment, the height of them all.
  geometry::Size<geometry::Pixels> size() const {
    return lazy ? geometry::Size<geometry::Pixels>{lazy->width(), lazy->height()}
                : geometry::Size<geometry::Pixels>{width, height};
  }
  // The segments, top to bottom, settled and estimated.
  std::size_t segment_count() const { return lazy ? lazy->segment_count() : segments.size(); }
  // The first segments, which have glyphs: all of them in the eager form.
  std::size_t settled_segment_count() const { return lazy ? lazy->settled_segment_count() : segments.size(); }
  // Segment `k` has glyphs: always in the eager form.
  bool segment_is_settled(std::size_t k) const { return !lazy || lazy->segment_is_settled(k); }
  Segment segment(std::size_t k) const { return lazy ? lazy->segment(k) : segments[k]; }
  // Where segment `k`'s bytes end: the next segment's start, or the line's end.
  std::size_t segment_end(std::size_t k) const {
    if (lazy) return lazy->segment_end(k);
    return k + 1 < segments.size() ? segments[k + 1].utf8_ix : len();
  }
  // The glyph runs settled segment `k` draws (segment_glyph_runs.h).
  SegmentGlyphRuns glyph_runs(std::size_t k) const {
    if (lazy) return lazy->glyph_runs(k);
    return {{line->items.data(), line->items.size()}, segments[k], k + 1 < segments.size() ? &segments[k + 1] : nullptr};
  }
  // Line::reads_left_to_right, position_x_from_utf8_ix and
  // utf8_ix_from_position_x of the line the segments cut (in the lazy form,
  // of its settled segments' bytes; a position x along the row of segment
  // `segment_ix`).
  bool reads_left_to_right() const { return lazy || line->reads_left_to_right(); }
  double position_x_from_utf8_ix(std::size_t ix) const {
    return lazy ? lazy->position_x_from_utf8_ix(ix) : line->position_x_from_utf8_ix(ix);
  }
  std::optional<std::size_t> utf8_ix_from_position_x(std::size_t segment_ix, double x) const {
    return lazy ? lazy->utf8_ix_from_position_x(segment_ix, x) : line->utf8_ix_from_position_x(x);
  }

  // The state of an empty hard line: no glyphs, one empty segment as tall as
  // `line_height` or the tallest inline element, which sit side by side
  // from x 0.
  static LineBoxState empty(std::optional<std::span<const line::SpanElementLayout>> span_element_layouts,
                            geometry::Pixels line_height);

  // `line` (not null) on one segment spanning all of it.
  static LineBoxState unwrapped(std::shared_ptr<const Line> line);

  // The lazy form of `lazy`, wrapped at `wrap_width`.
  static LineBoxState settled_in_view(LazyLineBoxState lazy, geometry::Pixels wrap_width);

  // Recuts the freshly unwrapped state into segments no wider than
  // `wrap_width` (see the rules above), at most `line_clamp` of them, and
  // places the inline elements on their segments.
  void wrap(std::optional<std::size_t> line_clamp, std::optional<style::OverflowWrap> overflow_wrap,
            geometry::Pixels wrap_width);
};

}  // namespace zuda::line
