/*
 * Translates between three coordinates: byte offsets in the rich text, byte offsets in the tag
 * text (the source with its markup), and positions on screen. A pointer position picks a span
 * layout, which gives a rich offset; the range lists turn that into a tag offset, from which
 * links, words, lines and copied text are found, and word and line bounds go back to rich offsets.
 * The lookups are binary searches, so range lists and span layouts have to ascend. The state is
 * only read after construction, and the span and link lists are shared between copies.
 */
#include "headless/rich_text/rich_text_layout.h"

#include <algorithm>
#include <string>

#include <fmt/core.h>

#include "xlog/fatal.h"
#include "xlog/xlog.h"
#include "xstd/truncate.h"

namespace headless::rich_text {

namespace {

constexpr std::string_view kRichTextLayoutLogTarget = "headless::rich_text::rich_text_layout";

using zuda::element::SpanLink;

// One empty list per element type, shared by all default layouts. The methods dereference the list
// pointers unchecked, so a default layout needs real empty lists and not null ones.
template <typename T>
RichTextLayout::SharedList<T> empty_list() {
  static const RichTextLayout::SharedList<T> list = std::make_shared<const std::vector<T>>();
  return list;
}

// UTF-8 continuation bytes have the top bits 10. In "é" (C3 A9), offset 1 holds A9, and A9 & C0 is
// 80, so it is no boundary; offsets at or past the end count as boundaries.
bool is_boundary(std::string_view text, std::size_t ix) {
  return ix >= text.size() || (static_cast<unsigned char>(text[ix]) & 0xC0) != 0x80;
}

// The tag text from `start` to `end`, which must lie on character boundaries.
std::string_view slice(std::string_view text, std::size_t start, std::size_t end) {
  // Offsets out of range shrink to an empty view instead of failing: on 5 bytes, 7..9 becomes
  // 5..5. Only a cut inside a character is fatal.
  start = std::min(start, text.size());
  end = std::clamp(end, start, text.size());
  if (!is_boundary(text, start) || !is_boundary(text, end)) {
    xlog::fatal(fmt::format("rich text sliced inside a character: {}..{}", start, end));
  }
  return text.substr(start, end - start);
}

// What a copy of the shown text puts between two pieces that a block
// boundary or a hard break parts (rich bytes between them, or a line end in
// the source between them, which within a block only a break piece holds):
// a tab between the cells of a table row, else one line break.
std::string_view block_separator(std::string_view between, std::string_view copied) {
  // The line feed is tested first because two table rows have both a bar and a line feed between
  // them, and rows are parted by a line break. Text already ending in a line break gets no second
  // one.
  if (between.find('\n') == std::string_view::npos && between.find('|') != std::string_view::npos) return "\t";
  return copied.ends_with('\n') ? std::string_view() : std::string_view("\n");
}

// x - from, not below 0.
std::size_t past(std::size_t x, std::size_t from) { return x > from ? x - from : 0; }

// The last range that starts at or before rich offset `x`; the first when none does.
std::size_t last_starting_at_or_before(const RichTextRangeList& ranges, std::size_t x) {
  // `after` is the first range starting beyond x, so the one before it is the answer. An empty
  // list also gives 0, which is no valid index; callers rule that out first.
  const auto after = std::ranges::partition_point(
      ranges, [x](const RichTextRange& range) { return range.start.rich_text_utf8_ix <= x; });
  const auto index = static_cast<std::size_t>(after - ranges.begin());
  return index == 0 ? 0 : index - 1;
}

}  // namespace

RichTextLayout::RichTextLayout()
    : RichTextLayout(RichTextRangeList(), RichTextRangeList(), empty_list<RichTextSpanLayout>(),
                     empty_list<SpanLink>()) {}

RichTextLayout::RichTextLayout(RichTextRangeList tag_text_rich_text_ranges, RichTextRangeList text_rich_text_ranges,
                               SharedList<RichTextSpanLayout> rich_text_span_layouts,
                               SharedList<SpanLink> span_links)
    : tag_text_rich_text_ranges_(std::move(tag_text_rich_text_ranges)),
      text_rich_text_ranges_(std::move(text_rich_text_ranges)),
      rich_text_span_layouts_(std::move(rich_text_span_layouts)),
      span_links_(std::move(span_links)) {}

// The bound settles which side of the markup an offset falls on when two ranges meet. With rich
// 0..2 at tag 0..2 and rich 2..4 at tag 4..6, x = 2 gives tag 2 for End and tag 4 for Start.
std::size_t RichTextLayout::tag_text_utf8_ix_from_rich_text_utf8_ix(std::size_t x, RichTextRangeBound bound) const {
  const RichTextRangeList& ranges = tag_text_rich_text_ranges_;
  if (ranges.empty()) return 0;
  std::size_t index = 0;
  if (bound == RichTextRangeBound::End) {
    const auto found = std::ranges::partition_point(
        ranges, [x](const RichTextRange& range) { return range.end.rich_text_utf8_ix < x; });
    // Past every range: the end of the last.
    if (found == ranges.end()) return ranges.back().end.tag_text_utf8_ix;
    index = static_cast<std::size_t>(found - ranges.begin());
    // At the very start of the rich text the answer is 0 and not the first range's tag start, so
    // markup ahead of the first text is included.
    if (index == 0 && x == ranges.front().start.rich_text_utf8_ix) return 0;
  } else {
    index = last_starting_at_or_before(ranges, x);
  }
  const RichTextRange& range = ranges[index];
  // past() lifts an x before the range to its start, and the minimum holds an x in the gap after
  // it at its end.
  return std::min(range.start.tag_text_utf8_ix + past(x, range.start.rich_text_utf8_ix), range.end.tag_text_utf8_ix);
}

// The way back from tag to rich offsets, over shown text only. `clamp` decides for a t between two
// ranges: with tag 0..5 at rich 0..5 and tag 7..9 at rich 6..8, t = 6 gives 5 when clamped and 6,
// the start of the next text, when not.
std::size_t RichTextLayout::text_rich_text_utf8_ix_from_utf8_ix(std::size_t t, bool clamp) const {
  const RichTextRangeList& ranges = text_rich_text_ranges_;
  if (ranges.empty()) return 0;
  const auto found = std::ranges::partition_point(
      ranges, [t](const RichTextRange& range) { return range.start.tag_text_utf8_ix < t; });
  auto index = static_cast<std::size_t>(found - ranges.begin());
  // The range starting at t, else the last one starting before it, else the first.
  if (index == ranges.size() || ranges[index].start.tag_text_utf8_ix != t) index = index == 0 ? 0 : index - 1;
  const RichTextRange& range = ranges[index];
  const std::size_t c = range.start.rich_text_utf8_ix + past(t, range.start.tag_text_utf8_ix);
  if (clamp || c <= range.end.rich_text_utf8_ix) return std::min(c, range.end.rich_text_utf8_ix);
  // In the gap after this range.
  return index + 1 < ranges.size() ? ranges[index + 1].start.rich_text_utf8_ix : range.end.rich_text_utf8_ix;
}

// Like the Start lookup above but over shown text, with a choice for gaps. With rich 0..4 at tag
// 0..4 and rich 6..8 at tag 8..10, x = 5 gives 4 when stopping at the end and 8 otherwise. A
// selection's start moves forward this way and its end moves back, so neither takes in the gap.
std::size_t RichTextLayout::displayed_tag_text_utf8_ix(std::size_t x, bool stop_at_end) const {
  const RichTextRangeList& ranges = text_rich_text_ranges_;
  if (ranges.empty()) return 0;
  const std::size_t index = last_starting_at_or_before(ranges, x);
  const RichTextRange& range = ranges[index];
  const std::size_t t = range.start.tag_text_utf8_ix + past(x, range.start.rich_text_utf8_ix);
  if (t <= range.end.tag_text_utf8_ix) return t;
  if (stop_at_end || index + 1 == ranges.size()) return range.end.tag_text_utf8_ix;
  return ranges[index + 1].start.tag_text_utf8_ix;
}

// Copies the source with its markup. The lower offset uses End and the upper one Start, so each
// reaches outward over markup at a shared edge: in the example of the End and Start lookup, rich
// 2..4 yields tag 2..6, the markup at 2..4 included.
xstd::SharedString RichTextLayout::text_from_rich_text_utf8_range(std::string_view tag_text,
                                                                  xstd::Range range) const {
  const std::size_t lo = std::min(range.start, range.end);
  const std::size_t hi = std::max(range.start, range.end);
  const std::size_t start = tag_text_utf8_ix_from_rich_text_utf8_ix(lo, RichTextRangeBound::End);
  const std::size_t end = tag_text_utf8_ix_from_rich_text_utf8_ix(hi, RichTextRangeBound::Start);
  XLOG_DEBUG_T(kRichTextLayoutLogTarget, "rich_text_utf8_range={}..{}, utf8_range={}..{}", lo, hi, start, end);
  // Both offsets can lie in one gap, where the lower goes to the next range's start and the upper
  // to the previous range's end; such a selection holds nothing.
  if (end < start) return {};
  return xstd::SharedString(slice(tag_text, start, end));
}

// Copies only what is shown: it joins the parts of the text ranges that lie in the selection,
// leaving out the markup between them and putting in separators where blocks part.
xstd::SharedString RichTextLayout::rich_text_from_rich_text_utf8_range(std::string_view tag_text,
                                                                       xstd::Range range) const {
  const RichTextRangeList& ranges = text_rich_text_ranges_;
  const std::size_t lo = std::min(range.start, range.end);
  const std::size_t hi = std::max(range.start, range.end);
  XLOG_DEBUG_T(kRichTextLayoutLogTarget, "rich_text_utf8_range={}..{}", lo, hi);
  if (ranges.empty()) return {};
  const std::size_t start = displayed_tag_text_utf8_ix(lo, false);
  const std::size_t end = displayed_tag_text_utf8_ix(hi, true);
  const auto found = std::ranges::partition_point(
      ranges, [start](const RichTextRange& piece) { return piece.start.tag_text_utf8_ix <= start; });
  // Steps back to the piece that holds `start`, or takes the first piece when `start` lies before
  // them all.
  const auto first = found == ranges.begin() ? ranges.begin() : found - 1;
  XLOG_DEBUG_T(kRichTextLayoutLogTarget, "start_ix={}", first - ranges.begin());
  std::string text;
  for (auto piece = first; piece != ranges.end(); ++piece) {
    const std::size_t from = std::max(piece->start.tag_text_utf8_ix, start);
    const std::size_t to = std::min(piece->end.tag_text_utf8_ix, end);
    // Strictly less, so an empty overlap does not end the walk; only a piece wholly past the end
    // does.
    if (to < from) break;
    XLOG_DEBUG_T(kRichTextLayoutLogTarget, "rich_text_ranges={:?}", *piece);
    // A separator goes in only between two pieces that give text, so a copy neither begins nor
    // ends with one that the pieces themselves do not hold.
    if (piece != first && to > from && !text.empty()) {
      const RichTextRange& before = *(piece - 1);
      const std::string_view between =
          slice(tag_text, before.end.tag_text_utf8_ix, piece->start.tag_text_utf8_ix);
      // Inline markup adds nothing: in "a**b**" the bytes between the pieces are "**", the rich
      // offsets meet and there is no line feed, so the copy is "ab".
      if (before.end.rich_text_utf8_ix < piece->start.rich_text_utf8_ix || between.find('\n') != between.npos) {
        text += block_separator(between, text);
      }
    }
    text += slice(tag_text, from, to);
  }
  XLOG_DEBUG_T(kRichTextLayoutLogTarget, "utf8_range={}..{}", start, end);
  return xstd::SharedString(std::move(text));
}

// Chooses a span by height first, then by column through beside(). With spans at heights 0..20 and
// 30..50, y = 25 lies below the first and above the second and goes to the first; a y below every
// span goes to the last.
std::size_t RichTextLayout::rich_text_utf8_ix_from_position(geometry::Point<geometry::Pixels> position) const {
  const std::vector<RichTextSpanLayout>& spans = *rich_text_span_layouts_;
  if (spans.empty()) {
    XLOG_DEBUG_T(kRichTextLayoutLogTarget, "no spans");
    return 0;
  }
  const float y = position.y.value;
  const auto answer = [&](std::size_t span_ix, std::string_view rule) {
    const RichTextSpanLayout& span = spans[beside(span_ix, position.x)];
    // The span layout answers in shown bytes, counted from the span's start. They are turned into
    // rich bytes before the span's rich start is added, since the two differ where a stretch was
    // recorded. No answer counts as the span's start.
    const std::size_t ix = span.rich_from_shown(span.span_layout.utf8_ix_from_position(position).value_or(0)) +
                           span.rich_text_range.start.rich_text_utf8_ix;
    XLOG_DEBUG_T(kRichTextLayoutLogTarget, "{}, rich_text_utf8_ix={}", rule, ix);
    return ix;
  };
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const auto bounds = spans[i].span_layout.bounds();
    // A span not placed yet, or a point that compares with nothing, stops here too.
    if (!bounds || !(y > (bounds->origin.y + bounds->size.height).value)) return answer(i, "span");
    if (i + 1 < spans.size()) {
      const auto next = spans[i + 1].span_layout.bounds();
      if (next && y < next->origin.y.value) return answer(i, "between spans");
    }
  }
  return answer(spans.size() - 1, "last span");
}

// Spans standing side by side, such as table cells, share a height, so the vertical search alone
// stops at the first of them. This widens to the neighbours overlapping span_ix in height and
// picks one by x: with left edges 0, 100 and 200, x = 150 gives the second.
std::size_t RichTextLayout::beside(std::size_t span_ix, geometry::Pixels x) const {
  const std::vector<RichTextSpanLayout>& spans = *rich_text_span_layouts_;
  const auto found = spans[span_ix].span_layout.bounds();
  if (!found) return span_ix;
  const auto side_by_side = [&](std::size_t other) {
    const auto bounds = spans[other].span_layout.bounds();
    // Both comparisons are strict, so stacked spans that merely touch at an edge are not side by
    // side.
    return bounds && bounds->origin.y < found->origin.y + found->size.height &&
           found->origin.y < bounds->origin.y + bounds->size.height;
  };
  std::size_t first = span_ix;
  while (first > 0 && side_by_side(first - 1)) --first;
  std::size_t last = span_ix;
  while (last + 1 < spans.size() && side_by_side(last + 1)) ++last;
  // The column x lies in: of the spans starting at or left of x, the one
  // starting furthest right; when x is left of them all, the leftmost.
  const auto left = [&](std::size_t i) { return spans[i].span_layout.bounds()->origin.x; };
  std::optional<std::size_t> at_or_left_of_x;
  std::size_t leftmost = first;
  for (std::size_t i = first; i <= last; ++i) {
    if (left(i) < left(leftmost)) leftmost = i;
    if (left(i) <= x && (!at_or_left_of_x || left(i) > left(*at_or_left_of_x))) at_or_left_of_x = i;
  }
  return at_or_left_of_x.value_or(leftmost);
}

// Link ranges are in tag text offsets, so the rich offset is converted before the search. An
// offset in a gap stays at the end of the text before it.
std::optional<SpanLink> RichTextLayout::span_link_from_position(geometry::Point<geometry::Pixels> position) const {
  const std::size_t x = rich_text_utf8_ix_from_position(position);
  const RichTextRangeList& ranges = text_rich_text_ranges_;
  std::size_t t = 0;
  if (!ranges.empty()) {
    const RichTextRange& range = ranges[last_starting_at_or_before(ranges, x)];
    t = std::min(range.start.tag_text_utf8_ix + past(x, range.start.rich_text_utf8_ix), range.end.tag_text_utf8_ix);
  }
  XLOG_DEBUG_T(kRichTextLayoutLogTarget, "rich_text_utf8_ix={}, utf8_ix={},span_links={}", x, t, span_links_->size());
  for (const SpanLink& link : *span_links_) {
    // Half open, so the offset just after a link's last byte is outside it. The first link that
    // matches wins.
    if (link.utf8_range.start <= t && t < link.utf8_range.end) {
      XLOG_DEBUG_T(kRichTextLayoutLogTarget, "span_link={}", xstd::log_preview(link.url.view()));
      return link;
    }
  }
  return std::nullopt;
}

// Widens an offset to the nearest separators on both sides, neither included. In the unmarked text
// "one two" with " " as separator, x = 5 finds the space at 3 and none after, giving 4..7; x = 3,
// on the space itself, gives 0..3, the word before it.
xstd::Range RichTextLayout::range_between(std::string_view tag_text, std::size_t x, std::string_view separators,
                                          std::string_view log_name) const {
  const std::size_t t = std::min(displayed_tag_text_utf8_ix(x, false), tag_text.size());
  XLOG_DEBUG_T(kRichTextLayoutLogTarget, "rich_text_utf8_ix={}, utf8_ix={}", x, t);
  std::size_t start = 0;
  if (t > 0) {
    // Searches from t - 1, so a separator at t itself ends the range and does not begin it.
    const std::size_t previous = tag_text.find_last_of(separators, t - 1);
    if (previous != std::string_view::npos) {
      // Unclamped, so a start that falls on markup moves on to the text after it; the end below is
      // clamped and stays with the text before it.
      start = text_rich_text_utf8_ix_from_utf8_ix(previous + 1, false);
      XLOG_TRACE_T(kRichTextLayoutLogTarget, "previous text={}, previous_utf8_ix={}",
                   xstd::log_preview(slice(tag_text, previous + 1, t)), previous);
    }
  }
  const std::size_t next = tag_text.find_first_of(separators, t);
  const std::size_t end =
      text_rich_text_utf8_ix_from_utf8_ix(next == std::string_view::npos ? tag_text.size() : next, true);
  if (next != std::string_view::npos) {
    XLOG_TRACE_T(kRichTextLayoutLogTarget, "next text={}, next_utf8_ix={}", xstd::log_preview(slice(tag_text, t, next)),
                 next);
  }
  const xstd::Range found{start, end};
  XLOG_DEBUG_T(kRichTextLayoutLogTarget, "{}={}..{}", log_name, found.start, found.end);
  return found;
}

xstd::Range RichTextLayout::word_range_from_rich_text_utf8_ix(std::string_view tag_text, std::size_t x) const {
  // Only spaces and line feeds part words: tabs and punctuation do not.
  return range_between(tag_text, x, " \n", "word_range");
}

// A line here runs between line feeds of the source, whatever way the text wraps on screen.
xstd::Range RichTextLayout::line_range_from_rich_text_utf8_ix(std::string_view tag_text, std::size_t x) const {
  return range_between(tag_text, x, "\n", "line_range");
}

std::optional<zuda::line::PositionHeight> RichTextLayout::position_height_from_rich_text_utf8_ix(
    std::size_t x) const {
  const std::vector<RichTextSpanLayout>& spans = *rich_text_span_layouts_;
  XLOG_DEBUG_T(kRichTextLayoutLogTarget, "rich_text_utf8_ix={}", x);
  if (spans.empty()) return std::nullopt;
  // Finds the first span ending at or after x. Where two spans meet, as 0..5 and 5..9 do at x = 5,
  // the earlier one answers, so the position is at its end.
  const auto found = std::ranges::partition_point(
      spans, [x](const RichTextSpanLayout& span) { return span.rich_text_range.end.rich_text_utf8_ix < x; });
  if (found != spans.end() && found->rich_text_range.start.rich_text_utf8_ix <= x) {
    XLOG_DEBUG_T(kRichTextLayoutLogTarget, "rich_text_span_layout_ix={}, rich_text_range={:?}", found - spans.begin(),
                 found->rich_text_range);
    // Rich bytes become shown bytes first, because the span layout knows only what it displays.
    return found->span_layout.position_height_from_utf8_ix(
        found->shown_from_rich(x - found->rich_text_range.start.rich_text_utf8_ix));
  }
  const RichTextSpanLayout& last = spans.back();
  XLOG_DEBUG_T(kRichTextLayoutLogTarget, "rich_text_span_layout={:?}", last);
  // An x past every span is answered by the last one; past() keeps the subtraction from wrapping
  // when x lies before that span's start.
  return last.span_layout.position_height_from_utf8_ix(
      last.shown_from_rich(past(x, last.rich_text_range.start.rich_text_utf8_ix)));
}

}  // namespace headless::rich_text
