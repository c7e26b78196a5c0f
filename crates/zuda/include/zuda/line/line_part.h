#pragma once

// LineCut and LinePart: a hard line laid out a stretch at a time. The
// platform's line layout cuts a line into pieces it shapes one after the
// other (each starting a run of its own); stopping between two of them and
// going on later from there gives the runs the whole line's layout gives,
// so a long line need only be laid out as far as it is looked at.

#include <cstddef>
#include <vector>

#include "zuda/line/glyph_run.h"

namespace zuda::line {

// Where a line's layout stopped and goes on from: the start of its next
// piece, with the pen and the run count it reached there. The line's start
// is the default cut.
struct LineCut {
  std::size_t utf8_ix = 0;        // the next piece's first byte
  double x = 0;                   // the pen there, on the unwrapped row
  std::size_t run_ix = 0;         // the next run's position among the line's runs
  std::size_t font_range_ix = 0;  // the font range the next piece is set in

  friend constexpr bool operator==(const LineCut&, const LineCut&) = default;
};

// The runs of a line from one cut to the next, numbered and placed as in
// the whole line; the last of them covers the bytes up to `end`.
struct LinePart {
  std::vector<GlyphRun> runs{};
  // Where the next part starts; at the line's end, the text's length, the
  // row's width and the line's run count.
  LineCut end{};

  friend bool operator==(const LinePart&, const LinePart&) = default;
};

}  // namespace zuda::line
