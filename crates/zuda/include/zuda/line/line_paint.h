#pragma once

// Painting laid-out lines: the pieces LineBox::paint (line_box.h) is made of.
//
// A line box is painted segment by segment (its visual lines), each glyph at
// its x on the unwrapped row moved by the segment's alignment, inside one
// paint layer over the box. Style runs colour the glyphs and paint their
// backgrounds, underlines and strikethroughs in stretches: a stretch ends at
// the end of each glyph run's visited glyphs and where its style run ends,
// so a decoration over two visual lines is painted once on each. A segment
// wider than the available width, when an ellipsis is given, is cut: the
// glyphs that fit before the ellipsis are painted, then the ellipsis in
// place of the first glyph that does not.
//
// Vertical metrics of a glyph run, from its top (the segment's top):
//   baseline       b = ascent + (line height − ascent − descent) / 2
//   underline      b + 0.618 × descent
//   strikethrough  (b + ascent / 2) / 2

#include <cstddef>
#include <optional>

#include "color/hsla.h"
#include "geometry/pixels.h"
#include "xstd/error.h"
#include "xstd/function_ref.h"
#include "xstd/shared_string.h"
#include "zuda/line/glyph_run.h"
#include "zuda/line/line_box_state.h"
#include "zuda/style/text_decoration.h"
#include "zuda/util/small_vec.h"

namespace zuda::window {
class PaintContext;
}

namespace zuda::line {

// The style run being painted, and the stretch of it not yet decorated.
struct LinePaintRun {
  std::size_t consumed = 0;  // glyphs painted since the last flush
  color::Hsla color;
  std::size_t remaining_len = 0;  // bytes of the run still to paint
  std::optional<style::StrikethroughStyle> strikethrough;
  std::optional<style::UnderlineStyle> underline;
  std::optional<color::Hsla> background_color;
  double start_x = 0;                // the stretch's start on the unwrapped row
  geometry::Pixels aligned_start_x;  // the same, aligned within its segment
  geometry::Pixels origin_x;         // the line box's
  geometry::Pixels line_top;
  geometry::Pixels underline_y;
  geometry::Pixels strikethrough_y;
};

// Paints the stretch's background, underline and strikethrough (width
// `width`, height `line_height`), then starts a new stretch; returns false
// when the style run is used up.
bool paint_line_paint_run(LinePaintRun& run, window::PaintContext& paint, geometry::Pixels width,
                          geometry::Pixels line_height);

// The width of `ellipsis` set in the window's text style, or none without one.
std::optional<geometry::Pixels> compute_ellipsis_width(const std::optional<xstd::SharedString>& ellipsis,
                                                       window::PaintContext& paint);

// For every settled segment of `state` wider than `available_width`, how many of
// its glyphs end within `available_width` − `ellipsis_width`; none for the
// others. Empty without an ellipsis width.
util::SmallVec<std::optional<std::size_t>, 1> compute_segment_truncate_ixes(
    const LineBoxState& state, std::optional<geometry::Pixels> ellipsis_width, geometry::Pixels available_width);

// Calls `visit(run, glyph_ix, right_edge_x)` for each glyph segment
// `segment_ix` of `state` draws, in order; inline elements are skipped.
void for_each_glyph(const LineBoxState& state, std::size_t segment_ix,
                    xstd::FunctionRef<void(const GlyphRun&, std::size_t, double)> visit);

// Paints `ellipsis` from `x` on the line at `line_top` in the font and size
// of `cut_run` (emoji in it are left out).
xstd::Result<void> paint_ellipsis(const xstd::SharedString& ellipsis, color::Hsla color, const GlyphRun& cut_run,
                                  window::PaintContext& paint, geometry::Pixels x, geometry::Pixels line_top,
                                  geometry::Pixels extra_x, geometry::Pixels baseline_offset);

}  // namespace zuda::line
