// Painting laid-out lines (zuda/line/line_paint.h, LineBox::paint).

#include "zuda/line/line_paint.h"

#include <array>
#include <limits>
#include <string>
#include <variant>

#include "xlog/xlog.h"
#include "line/debug_list.h"
#include "zuda/line/line_box.h"
#include "zuda/window/paint_context.h"

namespace zuda::line {
namespace {

using geometry::Pixels;
using geometry::Point;

constexpr std::string_view kLineBoxTarget = "zuda::line::line_box::line_box";
constexpr std::string_view kTruncateTarget = "zuda::line::line_box::xcompute_segment_truncate_ixes";

// The glyphs of `run`, item `item_ix` of a segment's items, that the segment draws.
xstd::Range visited_glyphs(const GlyphRun& run, std::size_t item_ix, const Segment& segment, const Segment* next) {
  const std::size_t start = item_ix == segment.line_item_ix ? segment.glyph_ix : 0;
  const std::size_t end = next != nullptr && item_ix == next->line_item_ix ? next->glyph_ix : run.glyphs.size();
  return {std::min(start, run.glyphs.size()), std::min(end, run.glyphs.size())};
}

// The last item a segment reaches: the next segment's first item (part of
// which may belong to this one), else the line's last.
std::size_t last_item(const Segment* next, std::span<const LineItem> items) {
  return next != nullptr ? next->line_item_ix : items.size() - 1;
}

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

Pixels aligned_x(Pixels x, const Segment& segment, style::TextAlign align, Pixels available_width) {
  const Pixels dx = x - segment.x;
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
  return boxes[0].state->width;
}

void for_each_glyph(const Segment& segment, const Segment* next, std::span<const LineItem> line_items,
                    xstd::FunctionRef<void(const GlyphRun&, std::size_t, Pixels)> visit) {
  if (line_items.empty()) return;
  for (std::size_t item_ix = segment.line_item_ix; item_ix <= last_item(next, line_items) && item_ix < line_items.size();
       ++item_ix) {
    const auto* run = std::get_if<GlyphRun>(&line_items[item_ix]);
    if (run == nullptr) continue;
    const xstd::Range glyphs = visited_glyphs(*run, item_ix, segment, next);
    for (std::size_t g = glyphs.start; g < glyphs.end; ++g) visit(*run, g, run->glyph_end_x(g));
  }
}

util::SmallVec<std::optional<std::size_t>, 1> compute_segment_truncate_ixes(std::span<const Segment> segments,
                                                                            std::span<const LineItem> line_items,
                                                                            std::optional<Pixels> ellipsis_width,
                                                                            Pixels available_width) {
  XLOG_DEBUG_T(kTruncateTarget, "ellipsis_width={}, line_items.len={}", debug_optional(ellipsis_width),
               line_items.size());
  util::SmallVec<std::optional<std::size_t>, 1> truncate_ixes;
  if (!ellipsis_width) return truncate_ixes;
  const Pixels room = available_width - *ellipsis_width;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const Segment& segment = segments[i];
    // Not wider (or not comparable): the segment is painted whole.
    if (!(segment.width.value > available_width.value)) {
      truncate_ixes.push_back(std::nullopt);
      continue;
    }
    std::size_t fitting = 0;
    for_each_glyph(segment, i + 1 < segments.size() ? &segments[i + 1] : nullptr, line_items,
                   [&](const GlyphRun& run, std::size_t g, Pixels right) {
                     const Pixels x = run.glyphs[g].position.x;
                     XLOG_DEBUG_T(kTruncateTarget, "glyph position_x={:?}, width={:?}, utf8_ix={}, glyph_id={}", x,
                                  right - x, run.glyphs[g].index, run.glyphs[g].id.value);
                     if (right - segment.x <= room) ++fitting;
                   });
    truncate_ixes.push_back(fitting);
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
  for (const LineItem& item : state->line.items) {
    const auto* run = std::get_if<GlyphRun>(&item);
    if (run == nullptr) continue;
    for (const PlacedGlyph& glyph : run->glyphs) {
      if (glyph.is_emoji) continue;
      XTRY(paint.paint_glyph({glyph.position.x + x + extra_x, line_top + baseline_offset}, run->font_id, glyph.id,
                              run->font_size, color));
    }
  }
  return {};
}

xstd::Result<void> LineBox::paint(style::TextAlign align, const std::optional<xstd::SharedString>& ellipsis,
                                  std::optional<xstd::Range> visible_segments, window::PaintContext& paint,
                                  Point<Pixels> origin, Pixels available_width) const {
  const std::optional<Pixels> ellipsis_width = compute_ellipsis_width(ellipsis, paint);
  XLOG_DEBUG_T(kLineBoxTarget, "ellipsis_width={}", debug_optional(ellipsis_width));
  return paint.paint_layer({origin, size()}, [&]() -> xstd::Result<void> {
    const std::span<const LineItem> items{state->line.items.data(), state->line.items.size()};
    const std::span<const Segment> all_segments = segments();
    const auto truncate_ixes = compute_segment_truncate_ixes(all_segments, items, ellipsis_width, available_width);
    XLOG_DEBUG_T(kLineBoxTarget, "segment_truncate_ixes={}, line_style_runs={:?}",
                 debug_truncate_ixes({truncate_ixes.data(), truncate_ixes.size()}), detail::debug_list(line_style_runs));
    text_system::TextSystem& text_system = paint.text_system()->text_system();

    std::size_t next_style_run = 0;
    std::optional<LinePaintRun> run;
    Pixels y{};
    for (std::size_t i = 0; i < all_segments.size(); ++i) {
      const Segment& segment = all_segments[i];
      XLOG_DEBUG_T(kLineBoxTarget, "segment_ix={}", i);
      if (visible_segments && !(visible_segments->start <= i && i < visible_segments->end)) {
        y += segment.height;
        continue;
      }
      const Pixels line_top = origin.y + y;
      y += segment.height;
      if (items.empty()) continue;
      const Segment* next = i + 1 < all_segments.size() ? &all_segments[i + 1] : nullptr;
      XLOG_DEBUG_T(kLineBoxTarget, "segment_line_item_ix={}, next_segment_line_item_ix={}", segment.line_item_ix,
                   next != nullptr ? fmt::format("Some({})", next->line_item_ix) : std::string("None"));
      // The glyph the ellipsis replaces (the segment is cut there); none for a segment painted whole.
      const std::size_t cut_at = i < truncate_ixes.size() && truncate_ixes[i] ? *truncate_ixes[i]
                                                                                : std::numeric_limits<std::size_t>::max();
      std::size_t glyph_counter = 0;

      for (std::size_t item_ix = segment.line_item_ix; item_ix <= last_item(next, items) && item_ix < items.size();
           ++item_ix) {
        const auto* glyph_run = std::get_if<GlyphRun>(&items[item_ix]);
        if (glyph_run == nullptr) continue;  // inline elements paint themselves
        const xstd::Range glyphs = visited_glyphs(*glyph_run, item_ix, segment, next);
        XLOG_DEBUG_T(kLineBoxTarget, "start_glyph_ix={}, end_glyph_ix={}", glyphs.start, glyphs.end);
        const VerticalMetrics metrics = vertical_metrics(*glyph_run, line_top);
        if (run) {
          run->line_top = line_top;
          run->underline_y = metrics.underline_y;
          run->strikethrough_y = metrics.strikethrough_y;
        }
        const geometry::Size<Pixels> glyph_size =
            text_system.read_metrics(glyph_run->font_id, glyph_run->font_size).size;

        for (std::size_t g = glyphs.start; g < glyphs.end; ++g) {
          const PlacedGlyph& glyph = glyph_run->glyphs[g];
          XLOG_DEBUG_T(kLineBoxTarget, "glyph_ix={}, glyph={}", g, glyph.id.value);
          const Pixels x = aligned_x(glyph.position.x, segment, align, available_width);
          const Pixels absolute_x = x + origin.x;

          if (!run && next_style_run < line_style_runs.size()) {
            const LineStyleRun& style = line_style_runs[next_style_run++];
            run = LinePaintRun{.color = style.color,
                               .remaining_len = style.len,
                               .strikethrough = style.strikethrough,
                               .underline = style.underline,
                               .background_color = style.background_color,
                               .start_x = glyph.position.x,
                               .aligned_start_x = x,
                               .origin_x = origin.x,
                               .line_top = line_top,
                               .underline_y = metrics.underline_y,
                               .strikethrough_y = metrics.strikethrough_y};
          } else if (run && g == glyphs.start) {
            run->start_x = glyph.position.x;
            run->aligned_start_x = x;
          }
          // A glyph drawing several bytes (a ligature, a character of several bytes) uses them all up.
          if (run) {
            const std::size_t extra = glyph_run->glyph_end_index(g) - glyph.index - 1;
            if (glyph_run->glyph_end_index(g) > glyph.index + 1) {
              run->remaining_len = run->remaining_len > extra ? run->remaining_len - extra : 0;
            }
          }

          const geometry::Bounds<Pixels> glyph_bounds{{absolute_x, line_top}, glyph_size};
          if (glyph_bounds.intersects(paint.content_mask().bounds)) {
            const color::Hsla color = run ? run->color : color::black();
            const Point<Pixels> glyph_origin{absolute_x, line_top + metrics.baseline_offset};
            if (glyph_counter == cut_at) {
              if (ellipsis) {
                XTRY(paint_ellipsis(*ellipsis, color, *glyph_run, paint, absolute_x, line_top, Pixels{},
                                    metrics.baseline_offset));
              }
            } else if (glyph_counter < cut_at) {
              if (glyph.is_emoji) {
                XTRY(paint.paint_emoji(glyph_origin, glyph_run->font_id, glyph.id, glyph_run->font_size));
              } else {
                XTRY(paint.paint_glyph(glyph_origin, glyph_run->font_id, glyph.id, glyph_run->font_size, color));
              }
            }
          }

          if (run) {
            ++run->consumed;
            if (g + 1 == glyphs.end || run->consumed >= run->remaining_len) {
              const Pixels width = glyph_run->glyph_end_x(g) - run->start_x;
              if (!paint_line_paint_run(*run, paint, width, glyph_run->line_height)) run.reset();
            }
          }
          ++glyph_counter;
        }
      }
    }
    return {};
  });
}

}  // namespace zuda::line
