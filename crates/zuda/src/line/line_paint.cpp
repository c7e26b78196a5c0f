// Painting laid-out lines (zuda/line/line_paint.h, LineBox::paint).

#include "zuda/line/line_paint.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "xlog/xlog.h"
#include "line/debug_list.h"
#include "line/first_segment_where.h"
#include "zuda/line/line_box.h"
#include "zuda/text_system/text_shaper.h"
#include "zuda/text_system/window_text_system.h"
#include "zuda/window/paint_context.h"

namespace zuda::line {
namespace {

using geometry::Pixels;
using geometry::Point;

constexpr std::string_view kLineBoxTarget = "zuda::line::line_box::line_box";
constexpr std::string_view kTruncateTarget = "zuda::line::line_box::xcompute_segment_truncate_ixes";

std::string debug_optional(std::optional<Pixels> value) {
  return value ? fmt::format("Some({:?})", *value) : std::string("None");
}

std::string debug_truncate_ixes(std::span<const std::optional<std::size_t>> ixes) {
  std::string text = "[";
  for (std::size_t i = 0; i < ixes.size(); ++i) {
    if (i > 0) text += ", ";
    text += ixes[i] ? fmt::format("Some({})", *ixes[i]) : std::string("None");
  }
  return text + "]";
}

// `x` on the unwrapped row, from the segment's start and aligned.
Pixels aligned_x(double x, const Segment& segment, style::TextAlign align, Pixels available_width) {
  const Pixels dx = Pixels::from_f64(x - segment.x);
  switch (align) {
    case style::TextAlign::Left:
      return dx;
    case style::TextAlign::Center:
      return (dx + dx + available_width - segment.width) * 0.5f;
    case style::TextAlign::Right:
      return dx + available_width - segment.width;
  }
  return dx;
}

struct VerticalMetrics {
  Pixels baseline_offset;
  Pixels underline_y;
  Pixels strikethrough_y;
};

VerticalMetrics vertical_metrics(const GlyphRun& run, Pixels line_top) {
  const Pixels b = run.ascent + (run.line_height - run.ascent - run.descent) * 0.5f;
  return {b, line_top + b + run.descent * 0.618f, line_top + (b + run.ascent * 0.5f) * 0.5f};
}

}  // namespace

bool paint_line_paint_run(LinePaintRun& run, window::PaintContext& paint, Pixels width, Pixels line_height) {
  const Pixels x = run.aligned_start_x + run.origin_x;
  if (run.background_color) {
    paint.paint_quad(window::QuadParams{.bounds = {{x, run.line_top}, {width, line_height}},
                                        .background = scene::Fill::from(*run.background_color)});
  }
  if (run.underline) {
    style::UnderlineStyle underline = *run.underline;
    if (!underline.color) underline.color = run.color;
    paint.paint_underline({x, run.underline_y}, width, underline);
  }
  if (run.strikethrough) {
    style::StrikethroughStyle strikethrough = *run.strikethrough;
    if (!strikethrough.color) strikethrough.color = run.color;
    paint.paint_strikethrough({x, run.strikethrough_y}, width, strikethrough);
  }
  run.remaining_len = run.remaining_len > run.consumed ? run.remaining_len - run.consumed : 0;
  run.consumed = 0;
  return run.remaining_len > 0;
}

std::optional<Pixels> compute_ellipsis_width(const std::optional<xstd::SharedString>& ellipsis,
                                             window::PaintContext& paint) {
  if (!ellipsis) return std::nullopt;
  const std::shared_ptr<text_system::WindowTextSystem> text_system = paint.text_system();
  const std::array runs{
      text_system->text_system().line_run_from_text_style(paint.text_style(), ellipsis->size(), paint.rem_size())};
  const text_system::TextShaper::LineBoxes boxes = text_system->text_shaper()->shape(
      *ellipsis, runs, std::nullopt, paint.line_height(), std::nullopt, std::nullopt, std::nullopt);
  if (boxes.empty()) return std::nullopt;
  return boxes[0].size().width;
}

void for_each_glyph(const LineBoxState& state, std::size_t segment_ix,
                    xstd::FunctionRef<void(const GlyphRun&, std::size_t, double)> visit) {
  for (const auto [run, glyphs] : state.glyph_runs(segment_ix)) {
    for (std::size_t g = glyphs.start; g < glyphs.end; ++g) visit(run, g, run.glyph_end_x(g));
  }
}

namespace {

// How many glyphs of `segment` end within `room` of its start, none when the
// segment is not wider than `available_width` (or not comparable). Along a
// row read left to right glyphs end further right one after the other (a
// mark moved back onto its letter by less than a glyph's width): the count
// stops a whole available width past the room.
std::optional<std::size_t> truncate_ix(const LineBoxState& state, std::size_t segment_ix, Pixels room,
                                       Pixels available_width, bool left_to_right) {
  const Segment segment = state.segment(segment_ix);
  if (!(segment.width.value > available_width.value)) return std::nullopt;
  std::size_t fitting = 0;
  for (const auto [run, glyphs] : state.glyph_runs(segment_ix)) {
    for (std::size_t g = glyphs.start; g < glyphs.end; ++g) {
      const Pixels right = Pixels::from_f64(run.glyph_end_x(g) - segment.x);
      if (right <= room) ++fitting;
      if (left_to_right && right.value > (room + available_width).value) return fitting;
    }
  }
  return fitting;
}

}  // namespace

util::SmallVec<std::optional<std::size_t>, 1> compute_segment_truncate_ixes(const LineBoxState& state,
                                                                            std::optional<Pixels> ellipsis_width,
                                                                            Pixels available_width) {
  XLOG_DEBUG_T(kTruncateTarget, "ellipsis_width={}, segments={}", debug_optional(ellipsis_width),
               state.segment_count());
  util::SmallVec<std::optional<std::size_t>, 1> truncate_ixes;
  if (!ellipsis_width) return truncate_ixes;
  for (std::size_t i = 0; i < state.settled_segment_count(); ++i) {
    truncate_ixes.push_back(truncate_ix(state, i, available_width - *ellipsis_width, available_width, false));
  }
  XLOG_DEBUG_T(kTruncateTarget, "segment_truncate_ixes={}",
               debug_truncate_ixes({truncate_ixes.data(), truncate_ixes.size()}));
  return truncate_ixes;
}

xstd::Result<void> paint_ellipsis(const xstd::SharedString& ellipsis, color::Hsla color, const GlyphRun& cut_run,
                                  window::PaintContext& paint, Pixels x, Pixels line_top, Pixels extra_x,
                                  Pixels baseline_offset) {
  const std::array ranges{FontRange{ellipsis.size(), cut_run.font_id, cut_run.font_size, cut_run.line_height}};
  const std::shared_ptr<const LineBoxState> state = paint.text_system()->line_box_state_cache().line_box_state(
      ellipsis, ranges, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  for (std::size_t k = 0; k < state->segment_count(); ++k) {
    for (const auto [run, glyphs] : state->glyph_runs(k)) {
      for (std::size_t g = glyphs.start; g < glyphs.end; ++g) {
        const PlacedGlyph& glyph = run.glyphs[g];
        if (glyph.is_emoji) continue;
        XTRY(paint.paint_glyph({Pixels::from_f64(run.glyph_x(g)) + x + extra_x, line_top + baseline_offset},
                               run.font_id, glyph.id, run.font_size, color));
      }
    }
  }
  return {};
}

// Where a segment begins in the style runs: the next run to start and, while
// one is being painted, the bytes it has left. Between two segments nothing
// else is carried over: every stretch ends with its glyph run's glyphs.
struct StyleCursor {
  std::size_t next_style_run = 0;
  std::optional<std::size_t> remaining_len;  // of run next_style_run − 1, while it paints
};

// Where each segment of a line box begins in its style runs. A line read
// left to right uses them up in the order of its bytes: a segment begins in
// the style of its first byte, found among the runs' ends, whatever lies
// before it. Any other line uses them up in the visual order of its glyphs,
// so its segments' starts are found by going over them all, once.
struct SegmentStyleStarts {
  std::vector<std::size_t> style_run_ends;  // read left to right: where each run ends in the line
  std::vector<StyleCursor> walked;          // otherwise: one per segment
};

namespace {

// The stretch of style run `cursor.next_style_run − 1` that painting goes on
// with; where it stands is set by the glyph it resumes at.
LinePaintRun resumed_run(const LineStyleRun& style, std::size_t remaining_len, Pixels origin_x) {
  return LinePaintRun{.color = style.color,
                      .remaining_len = remaining_len,
                      .strikethrough = style.strikethrough,
                      .underline = style.underline,
                      .background_color = style.background_color,
                      .start_x = 0,
                      .aligned_start_x = Pixels{},
                      .origin_x = origin_x,
                      .line_top = Pixels{},
                      .underline_y = Pixels{},
                      .strikethrough_y = Pixels{}};
}

// Uses up the style runs over the glyphs of `segment` as painting does,
// painting nothing.
void pass_over(StyleCursor& cursor, const SegmentGlyphRuns& segment_runs, std::span<const LineStyleRun> style_runs) {
  std::size_t consumed = 0;
  for (const auto [run, glyphs] : segment_runs) {
    for (std::size_t g = glyphs.start; g < glyphs.end; ++g) {
      if (!cursor.remaining_len && cursor.next_style_run < style_runs.size()) {
        cursor.remaining_len = style_runs[cursor.next_style_run++].len;
      }
      if (!cursor.remaining_len) continue;
      std::size_t& remaining = *cursor.remaining_len;
      const std::size_t end = run.glyph_end_index(g);
      const std::size_t index = run.glyphs[g].index;
      if (end > index + 1) remaining = remaining > end - index - 1 ? remaining - (end - index - 1) : 0;
      ++consumed;
      if (g + 1 == glyphs.end || consumed >= remaining) {
        remaining = remaining > consumed ? remaining - consumed : 0;
        consumed = 0;
        if (remaining == 0) cursor.remaining_len.reset();
      }
    }
  }
}

const SegmentStyleStarts& style_starts_of(const LineBox& line_box) {
  if (!line_box.segment_style_starts) {
    auto made = std::make_shared<SegmentStyleStarts>();
    const LineBoxState& state = *line_box.state;
    const std::span<const LineStyleRun> style_runs{line_box.line_style_runs.data(), line_box.line_style_runs.size()};
    if (state.reads_left_to_right()) {
      made->style_run_ends.reserve(style_runs.size());
      std::size_t end = 0;
      for (const LineStyleRun& run : style_runs) made->style_run_ends.push_back(end += run.len);
    } else {
      made->walked.reserve(state.segment_count());
      StyleCursor cursor;
      for (std::size_t i = 0; i < state.segment_count(); ++i) {
        made->walked.push_back(cursor);
        pass_over(cursor, state.glyph_runs(i), style_runs);
      }
    }
    line_box.segment_style_starts = std::move(made);
  }
  return *line_box.segment_style_starts;
}

// Where segment `segment_ix` of `line_box` begins in its style runs.
StyleCursor style_start(const LineBox& line_box, std::size_t segment_ix) {
  const SegmentStyleStarts& starts = style_starts_of(line_box);
  if (starts.style_run_ends.empty() && !starts.walked.empty()) return starts.walked[segment_ix];
  // The run holding the segment's first byte goes on with what it has left
  // from there; a segment beginning where a run does starts that run.
  const std::size_t first_byte = line_box.segment(segment_ix).utf8_ix;
  const std::vector<std::size_t>& ends = starts.style_run_ends;
  const auto holding = std::ranges::upper_bound(ends, first_byte);
  const auto run_ix = static_cast<std::size_t>(holding - ends.begin());
  if (holding == ends.end()) return {.next_style_run = run_ix, .remaining_len = std::nullopt};
  const std::size_t run_start = holding == ends.begin() ? 0 : *std::prev(holding);
  if (run_start == first_byte) return {.next_style_run = run_ix, .remaining_len = std::nullopt};
  return {.next_style_run = run_ix + 1, .remaining_len = *holding - first_byte};
}

// Whether anything of a segment at `top`, `height` tall, can show in `mask`:
// its glyphs and decorations reach at most a line above and below it.
bool may_show(Pixels top, Pixels height, const geometry::Bounds<Pixels>& mask) {
  return top + height * 2.0f > mask.origin.y && top - height < mask.origin.y + mask.size.height;
}

// The segments of `line_box`, painted at `top`, that `mask` may show: from
// those reaching into it by their own height, on past their neighbours that
// may show too. Found by their tops, so that a frame goes over the segments
// in view, not over all those above and below them.
xstd::Range segments_in_view(const LineBox& line_box, Pixels top, const geometry::Bounds<Pixels>& mask) {
  const std::size_t count = line_box.segment_count();
  const auto shows = [&](std::size_t k) {
    const Segment segment = line_box.segment(k);
    return may_show(top + segment.top, segment.height, mask);
  };
  std::size_t first = detail::first_segment_where(count, [&](std::size_t k) {
    const Segment segment = line_box.segment(k);
    return (top + segment.top + segment.height).value > mask.origin.y.value;
  });
  while (first > 0 && shows(first - 1)) --first;
  std::size_t end = detail::first_segment_where(count, [&](std::size_t k) {
    return (top + line_box.segment(k).top).value >= (mask.origin.y + mask.size.height).value;
  });
  while (end < count && shows(end)) ++end;
  return {first, std::max(first, end)};
}

}  // namespace

xstd::Result<void> LineBox::paint(style::TextAlign align, const std::optional<xstd::SharedString>& ellipsis,
                                  std::optional<xstd::Range> visible_segments, window::PaintContext& paint,
                                  Point<Pixels> origin, Pixels available_width) const {
  const geometry::Bounds<Pixels> mask = paint.content_mask().bounds;
  // Nothing of a line wholly outside the mask would be drawn, its layer
  // included.
  if (!may_show(origin.y, size().height, mask)) return {};
  const std::optional<Pixels> ellipsis_width = compute_ellipsis_width(ellipsis, paint);
  XLOG_DEBUG_T(kLineBoxTarget, "ellipsis_width={}", debug_optional(ellipsis_width));
  return paint.paint_layer({origin, size()}, [&]() -> xstd::Result<void> {
    const std::span<const LineStyleRun> style_runs{line_style_runs.data(), line_style_runs.size()};
    XLOG_DEBUG_T(kLineBoxTarget, "line_style_runs={:?}", detail::debug_list(line_style_runs));
    text_system::TextSystem& text_system = paint.text_system()->text_system();
    // Glyphs go left to right along each segment: one past the mask's right
    // edge ends what the segment shows.
    const bool left_to_right = state->reads_left_to_right();
    const Pixels mask_right = mask.origin.x + mask.size.width;

    StyleCursor cursor;
    // Set once a segment was left out: the next one resumes from its start.
    bool resume = false;
    std::optional<LinePaintRun> run;
    xstd::Range painted = segments_in_view(*this, origin.y, mask);
    if (visible_segments) {
      painted = {std::max(painted.start, visible_segments->start), std::min(painted.end, visible_segments->end)};
    }
    for (std::size_t i = painted.start; i < painted.end; ++i) {
      const Segment segment = this->segment(i);
      const Pixels line_top = origin.y + segment.top;
      // Estimated segments have no glyphs: they are settled before they show.
      if (!state->segment_is_settled(i) || !may_show(line_top, segment.height, mask)) {
        resume = true;
        continue;
      }
      XLOG_DEBUG_T(kLineBoxTarget, "segment_ix={}", i);
      // A line read left to right starts each segment in the style of its
      // first byte; any other from where the segment before it left off.
      if (resume || i == painted.start || left_to_right) {
        cursor = i == 0 ? StyleCursor{} : style_start(*this, i);
        run.reset();
        if (cursor.remaining_len) {
          run = resumed_run(style_runs[cursor.next_style_run - 1], *cursor.remaining_len, origin.x);
        }
        resume = false;
      }
      XLOG_DEBUG_T(kLineBoxTarget, "segment_line_item_ix={}, next_segment_line_item_ix={}", segment.line_item_ix,
                   i + 1 < segment_count() ? fmt::format("Some({})", this->segment(i + 1).line_item_ix)
                                           : std::string("None"));
      // The glyph the ellipsis replaces (the segment is cut there); none for a segment painted whole.
      std::size_t cut_at = std::numeric_limits<std::size_t>::max();
      if (ellipsis_width) {
        const std::optional<std::size_t> truncated =
            truncate_ix(*state, i, available_width - *ellipsis_width, available_width, left_to_right);
        cut_at = truncated.value_or(cut_at);
      }
      XLOG_DEBUG_T(kLineBoxTarget, "segment_truncate_ix={}",
                   cut_at != std::numeric_limits<std::size_t>::max() ? fmt::format("Some({})", cut_at)
                                                                     : std::string("None"));
      std::size_t glyph_counter = 0;
      bool past_mask = false;

      for (const auto [glyph_run, glyphs] : state->glyph_runs(i)) {
        XLOG_DEBUG_T(kLineBoxTarget, "start_glyph_ix={}, end_glyph_ix={}", glyphs.start, glyphs.end);
        const VerticalMetrics metrics = vertical_metrics(glyph_run, line_top);
        if (run) {
          run->line_top = line_top;
          run->underline_y = metrics.underline_y;
          run->strikethrough_y = metrics.strikethrough_y;
        }
        const geometry::Size<Pixels> glyph_size =
            text_system.read_metrics(glyph_run.font_id, glyph_run.font_size).size;

        for (std::size_t g = glyphs.start; g < glyphs.end; ++g) {
          const PlacedGlyph& glyph = glyph_run.glyphs[g];
          const double glyph_x = glyph_run.glyph_x(g);
          const Pixels x = aligned_x(glyph_x, segment, align, available_width);
          const Pixels absolute_x = x + origin.x;

          if (!run && cursor.next_style_run < line_style_runs.size()) {
            const LineStyleRun& style = line_style_runs[cursor.next_style_run++];
            run = LinePaintRun{.color = style.color,
                               .remaining_len = style.len,
                               .strikethrough = style.strikethrough,
                               .underline = style.underline,
                               .background_color = style.background_color,
                               .start_x = glyph_x,
                               .aligned_start_x = x,
                               .origin_x = origin.x,
                               .line_top = line_top,
                               .underline_y = metrics.underline_y,
                               .strikethrough_y = metrics.strikethrough_y};
          } else if (run && g == glyphs.start) {
            run->start_x = glyph_x;
            run->aligned_start_x = x;
          }
          // A glyph drawing several bytes (a ligature, a character of several bytes) uses them all up.
          if (run) {
            const std::size_t first = glyph.index;
            const std::size_t extra = glyph_run.glyph_end_index(g) - first - 1;
            if (glyph_run.glyph_end_index(g) > first + 1) {
              run->remaining_len = run->remaining_len > extra ? run->remaining_len - extra : 0;
            }
          }

          const geometry::Bounds<Pixels> glyph_bounds{{absolute_x, line_top}, glyph_size};
          if (glyph_bounds.intersects(mask)) {
            const color::Hsla color = run ? run->color : color::black();
            const Point<Pixels> glyph_origin{absolute_x, line_top + metrics.baseline_offset};
            if (glyph_counter == cut_at) {
              if (ellipsis) {
                XTRY(paint_ellipsis(*ellipsis, color, glyph_run, paint, absolute_x, line_top, Pixels{},
                                    metrics.baseline_offset));
              }
            } else if (glyph_counter < cut_at) {
              if (glyph.is_emoji) {
                XTRY(paint.paint_emoji(glyph_origin, glyph_run.font_id, glyph.id, glyph_run.font_size));
              } else {
                XTRY(paint.paint_glyph(glyph_origin, glyph_run.font_id, glyph.id, glyph_run.font_size, color));
              }
            }
          }

          // Past the mask's right edge nothing more of the segment shows:
          // the stretch being painted is drawn to the end of the glyphs (the
          // mask cuts it where it would), and the next segment resumes in
          // its own style.
          past_mask = left_to_right && absolute_x.value > (mask_right + glyph_size.width).value && g + 1 < glyphs.end;
          if (run) {
            ++run->consumed;
            if (g + 1 == glyphs.end || run->consumed >= run->remaining_len || past_mask) {
              const Pixels width =
                  Pixels::from_f64(glyph_run.glyph_end_x(past_mask ? glyphs.end - 1 : g) - run->start_x);
              if (!paint_line_paint_run(*run, paint, width, glyph_run.line_height)) run.reset();
            }
          }
          ++glyph_counter;
          if (past_mask) {
            resume = true;
            break;
          }
        }
        if (past_mask) break;
      }
    }
    return {};
  });
}

}  // namespace zuda::line
