#pragma once

// The glyphs a row of a laid-out line shows, each placed from the row's
// start: what two layouts of one line must agree on where their runs start
// at different places (a line laid out in parts against the line wrapped
// whole).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zuda/line/segment.h"
#include "zuda/line/segment_glyph_runs.h"

namespace zuda::testing {

struct ShownGlyph {
  std::size_t index;
  std::uint32_t id;
  double x;  // from the row's start
  friend bool operator==(const ShownGlyph&, const ShownGlyph&) = default;
};

// The glyphs row `segment` shows from its start up to `shown_width`.
inline std::vector<ShownGlyph> shown_glyphs(const line::SegmentGlyphRuns& runs, const line::Segment& segment,
                                            double shown_width) {
  std::vector<ShownGlyph> shown;
  for (const auto [run, glyphs] : runs) {
    for (std::size_t g = glyphs.start; g < glyphs.end; ++g) {
      const double x = run.glyph_x(g) - segment.x;
      if (x < shown_width) shown.push_back({run.glyphs[g].index, run.glyphs[g].id.value, x});
    }
  }
  return shown;
}

}  // namespace zuda::testing
