#include "zuda/line/line_box_state.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

#include "line/segment_breaker.h"
#include "xlog/xlog.h"

namespace zuda::line {
namespace {

// The breaker logs its breaks under the same target.
constexpr std::string_view kLineBoxStateLogTarget = detail::kSegmentBreakerLogTarget;

using line::SpanElementLayout;
using geometry::Pixels;
using style::OverflowWrap;
using detail::glyph_entry;
using detail::SegmentGlyph;

// The line's glyphs and inline elements in text order, on a row of their
// own, entry k answered by `at(k)`. A line that reads left to right keeps
// its row, and its entries are made as they are asked for: the wrap of a
// long line holds no copy of its glyphs. Otherwise they are made once: the
// items go by their first byte (an inline element before the run starting
// at its index), a right-to-left run's glyphs from its right end, and each
// entry's x is the width of the text before it.
class LineEntries {
 public:
  explicit LineEntries(const Line& line) : left_to_right_(line.text.view()) {
    if (line.reads_left_to_right()) {
      left_to_right_.extend({line.items.data(), line.items.size()});
      return;
    }
    const std::string_view text = line.text.view();
    std::vector<std::size_t> order(line.items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, {}, [&](std::size_t item_ix) {
      const LineItem& item = line.items[item_ix];
      if (const auto* span = std::get_if<SpanElementLayout>(&item)) return std::pair(span->utf8_ix, 0);
      return std::pair(std::get<GlyphRun>(item).utf8_ix, 1);
    });
    double pen = 0;
    for (const std::size_t item_ix : order) {
      const LineItem& item = line.items[item_ix];
      if (const auto* span = std::get_if<SpanElementLayout>(&item)) {
        made_.push_back({.line_item_ix = item_ix, .utf8_ix = span->utf8_ix, .x = pen, .span = span});
        pen += static_cast<double>(span->bounds.size.width.value);
        continue;
      }
      const GlyphRun& run = std::get<GlyphRun>(item);
      for (std::size_t k = 0; k < run.glyphs.size(); ++k) {
        made_.push_back(glyph_entry(text, run, item_ix, run.right_to_left() ? run.glyphs.size() - 1 - k : k, pen));
        pen += static_cast<double>(made_.back().advance.value);
      }
    }
    made_all_ = true;
  }

  std::size_t size() const { return made_all_ ? made_.size() : left_to_right_.size(); }

  // Inlined into the breaker's loop, as LeftToRightEntries::at is.
  [[gnu::always_inline]] SegmentGlyph at(std::size_t k) const { return made_all_ ? made_[k] : left_to_right_.at(k); }

  // The tallest line height of the glyphs among entries [begin, end); 0
  // without any.
  Pixels max_line_height(std::size_t begin, std::size_t end) const {
    if (!made_all_) return left_to_right_.max_line_height(begin, end);
    Pixels height;
    for (std::size_t k = begin; k < end; ++k) {
      if (!made_[k].is_marker()) height = std::max(height, made_[k].line_height);
    }
    return height;
  }

  // The entries of a line that does not read left to right throughout.
  std::span<const SegmentGlyph> made() const { return made_; }

 private:
  detail::LeftToRightEntries left_to_right_;
  bool made_all_ = false;
  std::vector<SegmentGlyph> made_;  // not left to right: all of them
};

// A stretch of one segment drawn by one item: some glyphs of a run (from
// `first` to `last` in the run's order) or an inline element.
struct SegmentPiece {
  std::size_t line_item_ix = 0;
  std::size_t first = 0;
  std::size_t last = 0;
  std::uint8_t bidi_level = 0;
};

// Lays every segment of a line that does not read left to right throughout
// out on its own, in its visual order: segment after segment along the row,
// each cut from the runs it holds part of, its pieces ordered by their
// levels. `entries` are the line's, in text order; segment i begins at entry
// `first_entries[i]`. Segments get their items, x and width; the inline
// elements their x, by the item they were. Returns the cut items, segment
// after segment, which replace the line's own in the wrapped state.
LineItems lay_out_in_visual_order(const Line& line, std::span<const SegmentGlyph> entries,
                                  std::span<const std::size_t> first_entries, std::span<Segment> segments,
                                  std::vector<double>& span_x_by_item) {
  LineItems placed;
  span_x_by_item.assign(line.items.size(), 0.0);
  double x = 0;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const std::size_t end = i + 1 < segments.size() ? first_entries[i + 1] : entries.size();
    std::vector<SegmentPiece> pieces;
    for (std::size_t k = first_entries[i]; k < end; ++k) {
      const SegmentGlyph& entry = entries[k];
      if (!pieces.empty() && pieces.back().line_item_ix == entry.line_item_ix && !entry.is_marker()) {
        pieces.back().first = std::min(pieces.back().first, entry.glyph_ix);
        pieces.back().last = std::max(pieces.back().last, entry.glyph_ix);
        continue;
      }
      const auto* run = std::get_if<GlyphRun>(&line.items[entry.line_item_ix]);
      // An inline element takes the level of the text before it.
      const std::uint8_t level = run != nullptr ? run->bidi_level : pieces.empty() ? 0 : pieces.back().bidi_level;
      pieces.push_back({entry.line_item_ix, entry.glyph_ix, entry.glyph_ix, level});
    }
    std::vector<std::uint8_t> levels;
    for (const SegmentPiece& piece : pieces) levels.push_back(piece.bidi_level);

    Segment& segment = segments[i];
    segment.line_item_ix = placed.size();
    segment.glyph_ix = 0;
    segment.x = x;
    for (const std::size_t p : visual_order(levels)) {
      const SegmentPiece& piece = pieces[p];
      const LineItem& item = line.items[piece.line_item_ix];
      if (const auto* span = std::get_if<SpanElementLayout>(&item)) {
        SpanElementLayout moved = *span;
        moved.bounds.origin.x = Pixels::from_f64(x);
        span_x_by_item[piece.line_item_ix] = x;
        x += static_cast<double>(moved.bounds.size.width.value);
        placed.emplace_back(moved);
        continue;
      }
      const GlyphRun& run = std::get<GlyphRun>(item);
      // From the run's start: the cut starts at its first glyph (at the
      // run's start for the run's first), its glyphs measured from there.
      const Pixels left = piece.first == 0 ? Pixels() : run.glyphs[piece.first].position.x;
      const Pixels right = piece.last + 1 < run.glyphs.size() ? run.glyphs[piece.last + 1].position.x : run.width;
      GlyphRun cut = run;
      cut.ix = placed.size();
      cut.glyphs.assign(run.glyphs.begin() + static_cast<std::ptrdiff_t>(piece.first),
                        run.glyphs.begin() + static_cast<std::ptrdiff_t>(piece.last + 1));
      for (PlacedGlyph& glyph : cut.glyphs) glyph.position.x -= left;
      // The bytes from its first character in text order to past its last.
      const std::size_t text_first = run.right_to_left() ? piece.last : piece.first;
      const std::size_t text_last = run.right_to_left() ? piece.first : piece.last;
      cut.utf8_ix = run.glyphs[text_first].index;
      cut.len = run.glyph_end_index(text_last) - cut.utf8_ix;
      cut.x = x;
      cut.width = right - left;
      x += static_cast<double>(cut.width.value);
      placed.emplace_back(std::move(cut));
    }
    segment.width = Pixels::from_f64(x - segment.x);
  }
  return placed;
}

std::string debug_optional_count(std::optional<std::size_t> value) {
  return value ? fmt::format("Some({})", *value) : std::string("None");
}

// The line of every empty state: no glyphs, no text.
const std::shared_ptr<const Line>& no_line() {
  static const auto line = std::make_shared<const Line>();
  return line;
}

}  // namespace

LineBoxState LineBoxState::empty(std::optional<std::span<const SpanElementLayout>> span_element_layouts,
                                 Pixels line_height) {
  LineBoxState state{.line = no_line()};
  Pixels height = line_height;
  if (span_element_layouts) {
    Pixels x;
    state.span_element_layouts.emplace();
    for (SpanElementLayout layout : *span_element_layouts) {
      layout.bounds.origin.x += x;
      x += layout.bounds.size.width;
      height = std::max(height, layout.bounds.size.height);
      state.span_element_layouts->push_back(layout);
    }
  }
  state.segments.push_back({.height = height});
  state.height = height;
  return state;
}

LineBoxState LineBoxState::unwrapped(std::shared_ptr<const Line> line) {
  LineBoxState state;
  state.segments.push_back({.len = line->len(), .height = line->line_height, .width = Pixels::from_f64(line->width)});
  state.width = Pixels::from_f64(line->width);
  state.height = line->line_height;
  state.line = std::move(line);
  return state;
}

LineBoxState LineBoxState::settled_in_view(LazyLineBoxState lazy, Pixels wrap_width) {
  return {.line = nullptr, .wrap_width = wrap_width, .lazy = std::make_shared<LazyLineBoxState>(std::move(lazy))};
}

void LineBoxState::wrap(std::optional<std::size_t> line_clamp, std::optional<OverflowWrap> overflow_wrap,
                        Pixels wrap_width) {
  const bool debug = xlog::enabled(xlog::Level::Debug, kLineBoxStateLogTarget);
  if (debug) {
    XLOG_DEBUG_T(kLineBoxStateLogTarget, "wrap_width={:?}, line_clamp={}, overflow_wrap={}", wrap_width,
                 debug_optional_count(line_clamp),
                 overflow_wrap ? fmt::format("Some({:?})", *overflow_wrap) : std::string("None"));
  }
  // Held here: a line that does not read left to right gets a Line of its
  // own below, and keeps this one in `cut_from`.
  const std::shared_ptr<const Line> shaped_line = line;
  const Line& shaped = *shaped_line;
  const std::string_view text = shaped.text.view();
  const LineEntries entries(shaped);
  detail::SegmentBreaker<LineEntries> breaker(text.size(), line_clamp,
                                              overflow_wrap.value_or(OverflowWrap::WrapNormal), wrap_width);
  breaker.visit(entries, entries.size(), true);
  breaker.finish(entries, text.size(), shaped.width);
  for (const SegmentGlyph& marker : breaker.markers()) {
    if (!span_element_layouts) span_element_layouts.emplace();
    span_element_layouts->push_back(*marker.span);
  }
  util::SmallVec<Segment, 1> wrapped = std::move(breaker).take_segments();

  if (!shaped.reads_left_to_right()) {
    std::vector<double> span_x_by_item;
    Line cut;
    cut.items = lay_out_in_visual_order(shaped, entries.made(), breaker.first_entries(), {wrapped.data(), wrapped.size()},
                                        span_x_by_item);
    cut.text = shaped.text;
    cut.width = shaped.width;
    cut.line_height = shaped.line_height;
    line = std::make_shared<const Line>(std::move(cut));
    cut_from = shaped_line;
    if (span_element_layouts) {
      const std::span<const SegmentGlyph> markers = breaker.markers();
      for (std::size_t j = 0; j < markers.size(); ++j) {
        (*span_element_layouts)[j].bounds.origin.x = Pixels::from_f64(span_x_by_item[markers[j].line_item_ix]);
      }
    }
  }

  segments = std::move(wrapped);
  width = detail::wrapped_width(shaped.width, wrap_width);
  this->wrap_width = wrap_width;

  // Inline elements onto their segments, relative to the line box.
  if (span_element_layouts) {
    std::size_t next = 0;
    Pixels top;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      Segment& segment = segments[i];
      const std::size_t end = i + 1 < segments.size() ? segments[i + 1].utf8_ix : text.size();
      const bool last = i + 1 == segments.size();
      for (; next < span_element_layouts->size(); ++next) {
        SpanElementLayout& layout = (*span_element_layouts)[next];
        const bool belongs =
            layout.utf8_ix >= segment.utf8_ix && (layout.utf8_ix < end || (last && layout.utf8_ix == end));
        if (!belongs) break;
        segment.height = std::max(segment.height, layout.bounds.size.height);
        layout.bounds.origin.x = Pixels::from_f64(static_cast<double>(layout.bounds.origin.x.value) - segment.x);
        layout.bounds.origin.y += top;
      }
      top += segment.height;
    }
  }

  height = Pixels();
  for (Segment& segment : segments) {
    segment.top = height;
    height += segment.height;
  }
}

}  // namespace zuda::line
