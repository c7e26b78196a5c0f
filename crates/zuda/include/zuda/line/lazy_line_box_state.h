#pragma once

// LazyLineBoxState: the wrapped state of a long hard line that reads left
// to right, laid out (line_part.h) and wrapped a part at a time, only as far
// down as it is looked at: a reply of one line of megabytes costs, shown at
// its top, what its first rows cost.
//
// The segments settled are exactly those, and draw exactly the glyphs, that
// the line laid out and wrapped whole gets (line_box_state.h), the breaking
// going on across parts from where it stopped. The last segment is settled
// with the whole line, its bytes and width reaching the line's end. Below
// the settled segments the state gives estimates, in the order of their
// bytes and tops, so that the searches over a line's segments by byte and
// by height (line_box.h) land among them: each a little fewer bytes than the
// settled segments hold on average, as tall as the tallest line laid out so far,
// as wide as the wrap width, and none beyond a line clamp.
//
// A row that overflows the wrap width (a word wider than the line, under
// the normal wrap) is laid out only as far along as its caller shows it:
// the word characters past that, up to the next character where the row
// may break, are passed over unshaped, and laying out goes on a little
// before that character, its pen placed by the average advance so far. The
// segments, the glyphs they show and their places from each segment's
// start are those of the line laid out whole; only positions along the row
// past such a stretch (a later segment's x, the line's width) are
// estimates, and nothing maps to a byte inside it.
//
// A caller that says which rows it shows keeps only their glyphs, and
// those of the rows near them: settling lets go of the glyphs of the parts
// laid out far above or below, once wrapped, keeping their segments and
// where each part started. A query that reads a part's glyphs (the glyph
// runs of a row, a position along it) lays that part out again from there
// first, so every answer is that of the line laid out whole, whichever
// caller's rows were kept: one state is shared by every box showing the
// line at one width, each at its own scroll place. A line scrolled through
// from its top to its end holds the glyphs of a few screens, not of the
// line.
//
// A view far below the rows settled from the line's start (a jump to its
// end) settles rows from a row start near it instead, found by scanning
// back from the byte the estimate puts there: the rows in view are exactly
// those of the line wrapped from that start, and the rows between are
// estimates. Scrolled up from there, the rows above are settled from a
// start further up, placed where they meet the rows below; scrolled down
// step by step from the top, the rows from the line's start grow and the
// rows settled further down give way to them as they reach them.
//
// Settling changes the state, and only `settle_to` settles: the queries
// read what is settled and never lay anything out, so the state's owner
// settles it before it shares it read-only (a state may be read from any
// thread the line layout cache is).

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "geometry/pixels.h"
#include "xstd/range.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/line/font_range.h"
#include "zuda/line/line.h"
#include "zuda/line/line_part.h"
#include "zuda/line/segment.h"
#include "zuda/line/segment_glyph_runs.h"
#include "zuda/style/text_style.h"
#include "zuda/util/small_vec.h"

namespace zuda::line {

class LazyLineBoxState {
 public:
  // `text` (not empty) in `font_runs`, to be wrapped at `wrap_width` with
  // at most `line_clamp` segments, its first part laid out. A line that may
  // read right to left is laid out whole by its first part; when it does,
  // that whole line is returned instead, to be wrapped whole.
  static std::variant<LazyLineBoxState, Line> lay_out(std::shared_ptr<platform::PlatformTextSystem> text_system,
                                                      xstd::SharedString text, std::span<const FontRange> font_runs,
                                                      geometry::Pixels wrap_width,
                                                      std::optional<std::size_t> line_clamp,
                                                      std::optional<style::OverflowWrap> overflow_wrap);

  LazyLineBoxState(LazyLineBoxState&&) noexcept;
  LazyLineBoxState& operator=(LazyLineBoxState&&) noexcept;
  ~LazyLineBoxState();

  // Lays out and wraps parts until the settled segments reach `bottom`
  // (from the box's top), or the whole line is. A row is shown from its
  // start as far as `shown_width`, or whole without one: asked to show more
  // than a stretch passed over hid, the line is laid out again from its
  // start, as far down as it was settled. Given `shown_top`, the rows from
  // there down to `bottom` are those shown: the glyphs of parts far from
  // them are let go.
  void settle_to(geometry::Pixels bottom, std::optional<geometry::Pixels> shown_width = std::nullopt,
                 std::optional<geometry::Pixels> shown_top = std::nullopt);
  // The whole line is laid out and every segment settled.
  bool is_settled() const;

  // Bytes of the hard line.
  std::size_t len() const;
  // The segments settled from the line's start: those before
  // segment_count()'s first estimated one.
  std::size_t settled_segment_count() const;
  // Segment `k` has glyphs: it is no estimate.
  bool segment_is_settled(std::size_t k) const;
  // The segments settled and estimated, top to bottom.
  std::size_t segment_count() const;
  Segment segment(std::size_t k) const;
  // Where segment `k`'s bytes end: the next segment's start, or the line's end.
  std::size_t segment_end(std::size_t k) const;
  // The glyph runs settled segment `k` draws (segment_glyph_runs.h).
  SegmentGlyphRuns glyph_runs(std::size_t k) const;
  // The box, settled and estimated segments together.
  geometry::Pixels width() const;
  geometry::Pixels height() const;

  // Line's positions along the row, for the bytes of the settled segments;
  // a position x along the row of settled segment `segment_ix`.
  double position_x_from_utf8_ix(std::size_t ix) const;
  std::optional<std::size_t> utf8_ix_from_position_x(std::size_t segment_ix, double x) const;

  // The line laid out from its start so far, its items in place but
  // without the glyphs let go (the queries above lay those out again).
  const Line& line() const;

 private:
  struct Progress;
  struct Stretch;

  LazyLineBoxState(std::shared_ptr<platform::PlatformTextSystem> text_system, std::span<const FontRange> font_runs,
                   std::unique_ptr<Progress> progress);
  // Lays out the next part of `progress` and wraps what it adds.
  void lay_out_part(Progress& progress);
  // Where laying out goes on past the word characters that show in no row,
  // when there are enough of them to pass over.
  std::optional<LineCut> cut_past_unshown(const Progress& progress) const;
  // Forgets what was laid out and lays the first part out again.
  void start_over();
  // Settles the rows down to `bottom` from those above the view's top, or
  // from a row start near it when they lie far above.
  void settle_rows(geometry::Pixels bottom, std::optional<geometry::Pixels> shown_top);
  // Wraps the rows of region `r` on down to `bottom`, and those of the
  // regions below it that it meets.
  void grow(std::size_t r, geometry::Pixels bottom, std::optional<geometry::Pixels> shown_top);
  // Region `r` reached the region below it: they meet at a row both start,
  // or the one below gives way.
  void meet_below(std::size_t r);
  bool meets(std::size_t r);
  // Lets go of the glyphs of the parts far from the rows between `top` and
  // `bottom`, but for those of the open row, which wrapping reads on.
  void let_go_far_from(Progress& progress, geometry::Pixels top, geometry::Pixels bottom);
  // Lays the parts numbered `parts` of region `region` out again where
  // they were let go.
  void hold_glyphs(std::size_t region, xstd::Range parts) const;
  // The bytes an estimated row holds.
  std::size_t mean_row_bytes() const;
  // Numbers the segments anew after settling.
  void index_segments();
  const Stretch& stretch_of(std::size_t k) const;
  // The region whose settled rows hold byte `ix`; the first without one.
  std::size_t region_holding_byte(std::size_t ix) const;

  std::shared_ptr<platform::PlatformTextSystem> text_system_;
  util::SmallVec<FontRange, 1> font_runs_;
  // Where laying out and wrapping stand, in the order of their rows: from
  // the line's start, then from row starts further down, each wrapped on
  // from there. The queries lay parts let go out again through them
  // (hold_glyphs).
  std::vector<std::unique_ptr<Progress>> regions_;
  // The segments, settled and estimated, as runs in order.
  std::vector<Stretch> stretches_;
  std::size_t segment_count_ = 0;
};

}  // namespace zuda::line
