#pragma once

// Line: one hard line of text (no line break inside) as the platform's line
// layout shaped it: its glyph runs on one unwrapped row, with the inline
// elements of the text placed between them.
//
// A line is made once per cache miss, then shared read-only. Its x positions
// are those of the unwrapped row, in double (glyph_run.h tells why);
// wrapping (LineBoxState) cuts the row into segments without moving
// anything.

#include <cstddef>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "geometry/pixels.h"
#include "xstd/shared_string.h"
#include "zuda/line/span_element_layout.h"
#include "zuda/line/glyph_run.h"
#include "zuda/util/small_vec.h"

namespace zuda::line {

// A glyph run, or an inline element whose origin x is its place on the
// unwrapped row (a float: elements stand among a line's first pixels in
// practice, and their bounds are the window's).
using LineItem = std::variant<GlyphRun, line::SpanElementLayout>;

// Most lines are one run in one font: one item is kept inline and more go to
// the heap. A line is kept for every hard line of every text on screen and
// of every reply laid out, and room for 32 items inline made each one 3 KB
// whatever its length (a 1 MB reply held 40 MB of empty room).
using LineItems = util::SmallVec<LineItem, 1>;

struct Line {
  LineItems items{};
  xstd::SharedString text{};  // the hard line's text
  // The typographic width of the row, inline elements included.
  double width = 0;
  // The tallest of the runs' and inline elements' line heights; 0 without any.
  geometry::Pixels line_height{};

  // The empty line: no items, no text, nothing wide or tall.
  Line() = default;
  // The platform's line layout: `runs` as laid out over `text`, `width` the
  // typographic width of the row.
  Line(std::vector<GlyphRun> runs, xstd::SharedString text, double width);

  // Appends `runs`, laid out further along the line, after the items there
  // are, raising the line height to theirs; `width` is the caller's to set.
  void append_runs(std::vector<GlyphRun> runs);

  // Bytes of the hard line's text.
  std::size_t len() const { return text.size(); }

  // Makes room for the inline elements at their byte indices: each goes in
  // before the glyph at its index (a run is cut there when needed), and
  // everything after it moves right by its width. Elements are placed in
  // the order of their indices; one at the line's end is appended; one
  // beyond the line is dropped. Nothing is done without elements.
  void set_span_element_layouts(std::optional<std::span<const line::SpanElementLayout>> layouts);

  // True when no run reads right to left: the glyphs then stand in text order.
  bool reads_left_to_right() const;

  // The x on the unwrapped row at which a caret before byte `ix` stands:
  // the leading edge of the glyph starting there (its left edge, its right
  // edge right to left); inside a glyph that draws several characters (a
  // ligature), the glyph's advance shared out by characters; at the end of
  // text ending right to left, left of its last character; else (the line's
  // end, inside a character) the line's width.
  double position_x_from_utf8_ix(std::size_t ix) const;

  // The byte index of the glyph under `x` of the unwrapped row: none for
  // x < 0, the line's length beyond its width. A glyph's area runs to the
  // next glyph, so its right half still answers the glyph itself.
  std::optional<std::size_t> utf8_ix_from_position_x(double x) const;
};

}  // namespace zuda::line
