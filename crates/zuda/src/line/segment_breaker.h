#pragma once

// What wrapping a line whole and wrapping it a part at a time share: the
// line's glyphs as entries in text order, and the breaker that walks them
// and decides where segments start (line_box_state.h gives the rules). The
// breaker can stop between any two entries and go on later from there, so
// a line laid out part after part is wrapped as it grows, with the segments
// it would get wrapped whole.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "detail/text.h"
#include "geometry/pixels.h"
#include "xlog/fatal.h"
#include "xlog/xlog.h"
#include "xstd/xtext/word_char.h"
#include "zuda/line/glyph_run.h"
#include "zuda/line/line.h"
#include "zuda/line/segment.h"
#include "zuda/line/span_element_layout.h"
#include "zuda/style/text_style.h"
#include "zuda/util/small_vec.h"

namespace zuda::line::detail {

inline constexpr std::string_view kSegmentBreakerLogTarget = "zuda::line::line_box_state";

// One entry of the flattened line: a glyph with the character it starts, or
// a marker standing for an inline element.
struct SegmentGlyph {
  std::size_t line_item_ix = 0;
  std::size_t glyph_ix = 0;
  std::size_t utf8_ix = 0;
  geometry::Pixels line_height{};
  geometry::Pixels advance{};  // up to the next glyph of the run, or the run's end
  double x = 0;                // on the unwrapped row
  char32_t c = 0;
  const SpanElementLayout* span = nullptr;  // set on a marker

  bool is_marker() const { return span != nullptr; }
};

[[noreturn, gnu::cold, gnu::noinline]] inline void stop_at_glyph_index(std::size_t index, std::size_t text_size) {
  xlog::fatal(fmt::format("glyph index {} is not a character start of a line of {} bytes", index, text_size));
}

// The glyph `glyph_ix` of `run`, item `item_ix`, as an entry at `x`. It is
// made once or twice for every glyph of every line wrapped: kept small
// enough to inline, its error path out of line.
inline SegmentGlyph glyph_entry(std::string_view text, const GlyphRun& run, std::size_t item_ix, std::size_t glyph_ix,
                                double x) {
  const PlacedGlyph& glyph = run.glyphs[glyph_ix];
  if (glyph.index >= text.size() || (static_cast<unsigned char>(text[glyph.index]) & 0xC0) == 0x80) {
    stop_at_glyph_index(glyph.index, text.size());
  }
  const auto first = static_cast<unsigned char>(text[glyph.index]);
  std::size_t at = glyph.index;
  return {.line_item_ix = item_ix,
          .glyph_ix = glyph_ix,
          .utf8_ix = glyph.index,
          .line_height = run.line_height,
          .advance = run.glyph_advance(glyph_ix),
          .x = x,
          .c = first < 0x80 ? char32_t{first} : zuda::detail::next_char(text, at)};
}

// The entries of a line that reads left to right, made as they are asked
// for from its items, which keep their row: wrapping holds no copy of the
// glyphs. The items may grow at their end (a line laid out part after
// part); `extend` is told each time.
class LeftToRightEntries {
 public:
  explicit LeftToRightEntries(std::string_view text) : text_(text) {}

  // `items` are the line's items so far: those given before, then more.
  void extend(std::span<const LineItem> items) {
    items_ = items;
    item_starts_.reserve(items.size() + 1);
    if (item_starts_.empty()) item_starts_.push_back(0);
    for (std::size_t item = item_starts_.size() - 1; item < items.size(); ++item) {
      const std::size_t count = std::holds_alternative<SpanElementLayout>(items[item])
                                    ? 1
                                    : std::get<GlyphRun>(items[item]).glyphs.size();
      item_starts_.push_back(item_starts_.back() + count);
    }
  }

  std::size_t size() const { return item_starts_.empty() ? 0 : item_starts_.back(); }

  // Inlined into the breaker's loop, whose entry read ahead is then kept in
  // registers: called, each entry went through memory, and wrapping a long
  // unbroken word took a quarter longer.
  [[gnu::always_inline]] SegmentGlyph at(std::size_t k) const {
    // Mostly asked in order: the item of the last answer first.
    if (!(item_starts_[item_] <= k && k < item_starts_[item_ + 1])) {
      item_ = static_cast<std::size_t>(std::ranges::upper_bound(item_starts_, k) - item_starts_.begin()) - 1;
    }
    const LineItem& item = items_[item_];
    if (const auto* span = std::get_if<SpanElementLayout>(&item)) {
      return {.line_item_ix = item_,
              .utf8_ix = span->utf8_ix,
              .x = static_cast<double>(span->bounds.origin.x.value),
              .span = span};
    }
    const GlyphRun& run = *std::get_if<GlyphRun>(&item);
    const std::size_t glyph_ix = k - item_starts_[item_];
    return glyph_entry(text_, run, item_, glyph_ix, run.glyph_x(glyph_ix));
  }

  // The tallest line height of the glyphs among entries [begin, end); 0
  // without any. It reads each item once, not each glyph: a run's glyphs
  // share its line height.
  geometry::Pixels max_line_height(std::size_t begin, std::size_t end) const {
    geometry::Pixels height;
    if (begin >= end) return height;
    auto item = static_cast<std::size_t>(std::ranges::upper_bound(item_starts_, begin) - item_starts_.begin()) - 1;
    for (; item + 1 < item_starts_.size() && item_starts_[item] < end; ++item) {
      if (const auto* run = std::get_if<GlyphRun>(&items_[item]); run != nullptr && !run->glyphs.empty()) {
        height = std::max(height, run->line_height);
      }
    }
    return height;
  }

 private:
  std::string_view text_;
  std::span<const LineItem> items_;
  // The first entry of each item, then the count; empty before any item.
  std::vector<std::size_t> item_starts_;
  mutable std::size_t item_ = 0;
};

// Walks a line's entries (`Entries`: size, at and max_line_height as
// above) and starts a segment wherever the rules break. Each segment gets
// its start (item, glyph, byte, x) and its top below the segments before
// it; one closes, with its length, width and the height of its glyphs, when
// the next one starts, and the last when `finish` is told the line's end.
template <typename Entries>
class SegmentBreaker {
 public:
  SegmentBreaker(std::size_t text_size, std::optional<std::size_t> line_clamp, style::OverflowWrap mode,
                 geometry::Pixels wrap_width)
      : last_byte_(text_size == 0 ? 0 : text_size - 1),
        line_clamp_(line_clamp),
        mode_(mode),
        wrap_width_(wrap_width),
        debug_(xlog::enabled(xlog::Level::Debug, kSegmentBreakerLogTarget)) {}

  // Visits the entries from the first not visited yet up to `available`,
  // the count `entries` holds so far: all of them when the line is
  // `complete`, else all but the last, which a break may have to read
  // ahead. A clamped line stops at its last segment's break.
  void visit(const Entries& entries, std::size_t available, bool complete) {
    using xstd::xtext::is_word_char;
    if (clamped_) return;
    const std::size_t end = complete || available == 0 ? available : available - 1;
    // The walk's place and rules in locals for the loop, which runs once a
    // glyph: kept in members, every step would store and load them again.
    std::size_t candidate = candidate_;
    double segment_x = segment_x_;
    char32_t previous = previous_;
    std::size_t visited_end = visited_end_;
    const std::size_t last_byte = last_byte_;
    const style::OverflowWrap mode = mode_;
    const geometry::Pixels wrap_width = wrap_width_;
    // Entry k + 1 when step k read it ahead, as it does at every glyph of an
    // overflowing word: read once, not twice (the next visit reads it again).
    SegmentGlyph ahead;
    bool read_ahead = false;
    for (std::size_t k = visited_end; k < end; ++k) {
      const SegmentGlyph entry = read_ahead ? ahead : entries.at(k);
      read_ahead = false;
      visited_end = k + 1;
      if (entry.is_marker()) {
        markers_.push_back(entry);
        continue;
      }
      if (segments_.empty()) {
        segments_.push_back(Segment{});
        first_entries_.push_back(0);
      }
      if (entry.c == U'\n') continue;

      // Nothing is logged per character: a long line at debug level would
      // write its text many times over.
      const bool word = is_word_char(entry.c);
      if (word ? previous == U' ' || mode == style::OverflowWrap::WrapAnywhere : entry.c != U' ') candidate = k;

      const geometry::Pixels reach = geometry::Pixels::from_f64(entry.x - segment_x) + entry.advance;
      const bool overflow = reach.value > wrap_width.value;
      bool breaks = overflow;
      if (overflow && mode == style::OverflowWrap::WrapNormal && word) {
        // Inside a word: only where the word ends in a character that would
        // overflow too, or at the line's last byte; otherwise the word goes on.
        breaks = entry.utf8_ix == last_byte;
        if (!breaks && k + 1 < available) {
          ahead = entries.at(k + 1);
          read_ahead = true;
          breaks = !ahead.is_marker() && !is_word_char(ahead.c) && (reach + ahead.advance).value > wrap_width.value;
        }
      }

      if (breaks) {
        if (debug_) {
          XLOG_DEBUG_T(kSegmentBreakerLogTarget, "width={:?}, segment_glyph.char={}, segment_glyph.utf8_ix={}", reach,
                       zuda::detail::debug_char(entry.c), entry.utf8_ix);
        }
        // A clamped line stops here: its last segment holds the rest.
        if (line_clamp_ && segments_.size() >= *line_clamp_) {
          clamped_ = true;
          break;
        }
        // Inline elements standing right before the break's glyph go down
        // with it: they sit at its byte index.
        std::size_t start_ix = candidate != kNone ? candidate : k;
        while (start_ix > 0 && entries.at(start_ix - 1).is_marker()) --start_ix;
        const SegmentGlyph start = entries.at(start_ix);
        close_last(entries, start_ix, start.utf8_ix, start.x);
        const Segment& above = segments_.back();
        open_segment(start, start_ix, above.top + above.height);
        segment_x = start.x;
        candidate = kNone;
      }
      previous = entry.c;
    }
    candidate_ = candidate;
    segment_x_ = segment_x;
    previous_ = previous;
    visited_end_ = visited_end;
  }

  // Starts the first segment at entry `k`, `top` from the box's top, the
  // entries before it left unvisited: wrapping from a row start far into a
  // line, whose rows above are not laid out.
  void start_row_at(const Entries& entries, std::size_t k, geometry::Pixels top) {
    const SegmentGlyph start = entries.at(k);
    segments_.clear();
    first_entries_.clear();
    open_segment(start, k, top);
    segment_x_ = start.x;
    visited_end_ = k;
  }

  // Moves every segment `by` down the box: rows wrapped from a start whose
  // top was an estimate, placed once they meet rows below them.
  void move_down(geometry::Pixels by) {
    for (Segment& segment : segments_) segment.top += by;
  }

  // Ends segment `k` before entry `end`, which starts the segment after it,
  // and drops the segments past that: rows wrapped from a start above rows
  // settled from another, meeting them at that row's start.
  void end_segment_at(const Entries& entries, std::size_t k, std::size_t end) {
    while (segments_.size() > k + 1) segments_.pop_back();
    first_entries_.resize(k + 1);
    const SegmentGlyph start = entries.at(end);
    close_last(entries, end, start.utf8_ix, start.x);
    const Segment& above = segments_.back();
    open_segment(start, end, above.top + above.height);
  }

  // Closes the last segment at the line's end: `text_size` bytes on a row
  // `line_width` wide, its height that of the entries visited.
  void finish(const Entries& entries, std::size_t text_size, double line_width) {
    if (!segments_.empty()) close_last(entries, visited_end_, text_size, line_width);
  }

  // Where on the row the open segment is looked at from: the entry a break
  // would start the next segment at, when there is one, else the open
  // segment's start. What lies further along than the row's shown width
  // from there shows in no segment, whatever the entries not visited yet.
  double open_row_start_x(const Entries& entries) const {
    return candidate_ != kNone ? entries.at(candidate_).x : segment_x_;
  }

  // A clamp stopped the breaking: the last segment holds the rest.
  bool clamped() const { return clamped_; }
  // One past the last entry visited.
  std::size_t visited_end() const { return visited_end_; }

  // The segments so far, every one but the last closed (all once finished).
  const util::SmallVec<Segment, 1>& segments() const { return segments_; }
  // The entry each segment starts at.
  std::span<const std::size_t> first_entries() const { return first_entries_; }
  // The inline elements' markers visited, in text order.
  std::span<const SegmentGlyph> markers() const { return markers_; }

  util::SmallVec<Segment, 1> take_segments() && { return std::move(segments_); }

 private:
  // The entry a break would start the next segment at; kNone without one.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // A segment starts at entry `entry`, glyph `start`, `top` from the box's top.
  void open_segment(const SegmentGlyph& start, std::size_t entry, geometry::Pixels top) {
    segments_.push_back({.line_item_ix = start.line_item_ix,
                         .glyph_ix = start.glyph_ix,
                         .utf8_ix = start.utf8_ix,
                         .x = start.x,
                         .top = top});
    first_entries_.push_back(entry);
  }

  // The last segment ends before entry `end_entry`, at byte `end_ix` and x
  // `end_x` on the row.
  void close_last(const Entries& entries, std::size_t end_entry, std::size_t end_ix, double end_x) {
    Segment& segment = segments_.back();
    segment.height = std::max(segment.height, entries.max_line_height(first_entries_.back(), end_entry));
    segment.len = end_ix - segment.utf8_ix;
    segment.width = geometry::Pixels::from_f64(end_x - segment.x);
  }

  std::size_t last_byte_;
  std::optional<std::size_t> line_clamp_;
  style::OverflowWrap mode_;
  geometry::Pixels wrap_width_;
  bool debug_;

  util::SmallVec<Segment, 1> segments_{};
  std::vector<std::size_t> first_entries_{};
  std::vector<SegmentGlyph> markers_{};
  std::size_t candidate_ = kNone;
  double segment_x_ = 0;
  char32_t previous_ = U'\0';
  std::size_t visited_end_ = 0;
  bool clamped_ = false;
};

// A wrapped line box's width: the line's own while it is narrower than the
// wrap width, the wrap width once it is not.
inline geometry::Pixels wrapped_width(double line_width, geometry::Pixels wrap_width) {
  return line_width < static_cast<double>(wrap_width.value) ? geometry::Pixels::from_f64(line_width) : wrap_width;
}

}  // namespace zuda::line::detail
