#include "zuda/line/lazy_line_box_state.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "detail/text.h"
#include "line/segment_breaker.h"
#include "xlog/fatal.h"
#include "xstd/range.h"
#include "xstd/xtext/word_char.h"
#include "zuda/line/line_part.h"
#include "zuda/platform/platform_text_system.h"

namespace zuda::line {

using geometry::Pixels;

namespace {

// Fewer word characters than this in a row are laid out rather than passed
// over: a piece of the platform's line layout is about as long.
constexpr std::size_t kPassedOverFrom = 4096;
// Laying out goes on this many characters before the character a passed
// over stretch ends at: the breaker reads the last word character and the
// one after it, and shaping the first of them reads a few before it.
constexpr std::size_t kLaidOutBeforeBreak = 64;

bool continues_a_char(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Where the word characters from `from` on end, at most at `limit`: the
// start of the first character that is not one, or `limit`.
std::size_t word_chars_end(std::string_view text, std::size_t from, std::size_t limit) {
  std::size_t at = from;
  while (at < limit) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      if (!xstd::xtext::is_word_char(byte)) return at;
      ++at;
      continue;
    }
    std::size_t next = at;
    if (!xstd::xtext::is_word_char(zuda::detail::next_char(text, next))) return at;
    at = next;
  }
  return limit;
}

// The start of the character before byte `at` (a character start above 0).
std::size_t char_before(std::string_view text, std::size_t at) {
  do --at;
  while (at > 0 && continues_a_char(text[at]));
  return at;
}

// The rows this far above and below those shown keep their glyphs: a
// scroll to and fro within it lays nothing out again.
constexpr Pixels kKeptAroundView{4096};

// A view whose top lies further than this below the rows settled above it
// settles rows from a row start near it, the rows in between estimated: a
// jump to the end of a line of megabytes wraps a few screens, not the line.
// A view scrolled step by step stays within it, and the rows above it grow.
constexpr Pixels kSettledThroughWithin{16384};
// Rows settled from a start found near a view begin this far above its top.
constexpr Pixels kStartedAboveView{2048};

// Where a row may start at or before byte `at` (a character start), found
// within `limit` bytes back from it, after `floor`: a character that is no
// word character and no space, or a word character after a space.
std::size_t row_start_before(std::string_view text, std::size_t at, std::size_t floor, std::size_t limit) {
  const std::size_t stop = at > floor + limit ? at - limit : floor;
  for (std::size_t ix = at; ix > stop; ix = char_before(text, ix)) {
    std::size_t next = ix;
    const char32_t c = zuda::detail::next_char(text, next);
    if (c == U' ' || c == U'\n') continue;
    if (!xstd::xtext::is_word_char(c)) return ix;
    std::size_t before = char_before(text, ix);
    if (zuda::detail::next_char(text, before) == U' ') return ix;
  }
  return at;
}

// Cyrillic's combining marks are word characters that join the letter
// before them: laying out never starts at one.
bool joins_letter_before(char32_t c) { return c >= 0x0483 && c <= 0x0489; }

// Where laying out starts so that the character at `at` shapes as in the
// whole line: a few characters before it, after `floor`, never at a mark
// joining the letter before it.
std::size_t laid_out_from(std::string_view text, std::size_t at, std::size_t floor) {
  std::size_t resume = at;
  for (std::size_t k = 0; k < kLaidOutBeforeBreak && resume > floor; ++k) resume = char_before(text, resume);
  while (resume > floor) {
    std::size_t next = resume;
    if (!joins_letter_before(zuda::detail::next_char(text, next))) break;
    resume = char_before(text, resume);
  }
  return resume;
}

}  // namespace

struct LazyLineBoxState::Progress {
  // The rows from the line's start, or those from the row starting at
  // byte `row_start`, `top` from the box's top, laid out from `from` (a
  // little before it).
  Progress(xstd::SharedString text, Pixels wrap_width, std::optional<std::size_t> line_clamp,
           std::optional<style::OverflowWrap> overflow_wrap, LineCut from = {}, std::size_t row_start = 0,
           Pixels top = {})
      : line({}, std::move(text), 0),
        entries(line.text.view()),
        breaker(line.len(), line_clamp, overflow_wrap.value_or(style::OverflowWrap::WrapNormal), wrap_width),
        wrap_width(wrap_width),
        line_clamp(line_clamp),
        mode(overflow_wrap.value_or(style::OverflowWrap::WrapNormal)),
        next(from),
        row_start(row_start),
        top(top),
        row_started(row_start == 0) {}

  // The line's parts laid out so far, one after the other: its width and
  // line height so far too.
  Line line;
  detail::LeftToRightEntries entries;
  detail::SegmentBreaker<detail::LeftToRightEntries> breaker;
  Pixels wrap_width;
  std::optional<std::size_t> line_clamp;
  style::OverflowWrap mode;
  LineCut next{};  // where the next part starts
  // Where the first row starts, and its top; whether the breaker stands
  // there yet (the parts before it are only laid out to shape into it).
  std::size_t row_start = 0;
  Pixels top{};
  bool row_started = true;
  std::size_t entries_passed = 0;
  // The rows shown of those settled: from `first_shown`, up to `shown_end`
  // once they met the rows below them (that row then starts those).
  std::size_t first_shown = 0;
  std::optional<std::size_t> shown_end;
  bool settled = false;
  // How far along a row is shown from its start (none: whole), the widest
  // asked; whether a stretch was passed over for it; the bottom settled to.
  std::optional<Pixels> shown_width = Pixels{};
  bool passed_over = false;
  Pixels settled_to{};

  // A part laid out: the cut it started at, so that it can be laid out
  // again; its items in `line`; where it ended; how many glyphs it has.
  struct Part {
    LineCut from;
    std::size_t first_item = 0;
    std::size_t item_count = 0;
    LineCut end;
    std::size_t glyph_count = 0;
    bool holds_glyphs = true;
  };
  std::vector<Part> parts;
  std::vector<std::size_t> parts_holding_glyphs;  // in no order
  // Taken by the queries that lay a part let go out again, which may run on
  // any thread reading the state; settling, which lets parts go, runs
  // alone.
  std::mutex glyphs_lock;

  // Appends `part`, wrapping what it adds; at the line's end the last
  // segment closes.
  void add(LinePart part) {
    if (part.end.utf8_ix <= next.utf8_ix && part.end.utf8_ix < line.len()) {
      xlog::fatal(fmt::format("a line part from byte {} of {} ended where it started", next.utf8_ix, line.len()));
    }
    std::size_t glyph_count = 0;
    for (const GlyphRun& run : part.runs) glyph_count += run.glyphs.size();
    parts_holding_glyphs.push_back(parts.size());
    parts.push_back({.from = next,
                     .first_item = line.items.size(),
                     .item_count = part.runs.size(),
                     .end = part.end,
                     .glyph_count = glyph_count});
    line.append_runs(std::move(part.runs));
    next = part.end;
    line.width = next.x;
    settled = next.utf8_ix >= line.len();
    entries.extend({line.items.data(), line.items.size()});
    if (!row_started) {
      while (entries_passed < entries.size() && entries.at(entries_passed).utf8_ix < row_start) ++entries_passed;
      if (entries_passed == entries.size()) return;
      breaker.start_row_at(entries, entries_passed, top);
      row_started = true;
    }
    breaker.visit(entries, entries.size(), settled);
    if (settled) breaker.finish(entries, line.len(), line.width);
  }

  // The rows shown, by their numbers among the breaker's segments.
  xstd::Range shown_rows() const { return {first_shown, shown_end ? *shown_end : settled_count()}; }
  // Where the rows shown start and end, in bytes and down the box.
  std::size_t start_byte() const {
    const auto& segments = breaker.segments();
    return first_shown < segments.size() ? segments[first_shown].utf8_ix : row_start;
  }
  Pixels start_top() const {
    const auto& segments = breaker.segments();
    return first_shown < segments.size() ? segments[first_shown].top : top;
  }
  std::size_t end_byte() const {
    if (shown_end) return breaker.segments()[*shown_end].utf8_ix;
    return settled ? line.len() : first_estimated().utf8_ix;
  }
  Pixels bottom() const {
    const auto& segments = breaker.segments();
    if (shown_end) return segments[*shown_end].top;
    if (settled && !segments.empty()) return segments.back().top + segments.back().height;
    return first_estimated().top;
  }

  // The segments closed so far (all of them once settled).
  std::size_t settled_count() const {
    const std::size_t count = breaker.segments().size();
    return settled || count == 0 ? count : count - 1;
  }

  // Where the segment after the settled ones starts and stands.
  Segment first_estimated() const {
    const auto& segments = breaker.segments();
    return segments.empty() ? Segment{.utf8_ix = row_start, .top = top} : segments.back();
  }

  // The parts that keep their glyphs for rows shown from `top` to `bottom`:
  // those holding bytes of the rows `around` them (`near`), those from the
  // open row on, which wrapping reads on, and the first, which the platform
  // lays out only after reading the whole line for right-to-left text.
  struct KeptParts {
    xstd::Range near;
    std::size_t open_from = 0;

    bool keep(const Part& part) const {
      return (part.end.utf8_ix > near.start && part.from.utf8_ix < near.end) || part.end.utf8_ix > open_from ||
             part.from == LineCut{};
    }
  };

  KeptParts kept_parts(Pixels top, Pixels bottom, Pixels around) const {
    const auto& segments = breaker.segments();
    const std::size_t count = settled_count();
    const auto start_of = [&](const Segment* segment) {
      const auto k = static_cast<std::size_t>(segment - segments.data());
      return k < segments.size() ? segments[k].utf8_ix : line.len();
    };
    const Segment* begin = segments.data();
    const Segment* first = std::partition_point(begin, begin + count, [&](const Segment& segment) {
      return (segment.top + segment.height).value <= (top - around).value;
    });
    const Segment* past = std::partition_point(first, begin + count, [&](const Segment& segment) {
      return segment.top.value < (bottom + around).value;
    });
    return {.near = {start_of(first), start_of(past)}, .open_from = settled ? line.len() : start_of(begin + count)};
  }

  // The parts laid out holding byte `ix`, x `x` along the row or items
  // [begin, end) of the line, by their numbers.
  xstd::Range parts_holding_byte(std::size_t ix) const {
    const auto after = std::ranges::upper_bound(parts, ix, {}, [](const Part& part) { return part.from.utf8_ix; });
    if (after == parts.begin() || ix >= std::prev(after)->end.utf8_ix) return {};
    return one_part(std::prev(after));
  }
  xstd::Range parts_holding_x(double x) const {
    const auto after = std::ranges::upper_bound(parts, x, {}, [](const Part& part) { return part.from.x; });
    if (after == parts.begin() || x >= std::prev(after)->end.x) return {};
    return one_part(std::prev(after));
  }
  xstd::Range parts_holding_items(xstd::Range items) const {
    const auto first = std::ranges::upper_bound(parts, items.start, {},
                                                [](const Part& part) { return part.first_item + part.item_count; });
    const auto past = std::ranges::lower_bound(first, parts.end(), items.end, {}, &Part::first_item);
    return {number(first), number(past)};
  }
  std::size_t number(std::vector<Part>::const_iterator part) const {
    return static_cast<std::size_t>(part - parts.begin());
  }
  xstd::Range one_part(std::vector<Part>::const_iterator part) const { return {number(part), number(part) + 1}; }

};

// A run of segments in the order of their bytes and tops: rows a region
// settled, or rows estimated after one, up to the next region's rows or to
// the line's end.
struct LazyLineBoxState::Stretch {
  std::size_t first_segment = 0;
  std::size_t region = 0;
  std::size_t count = 0;
  bool estimated = false;
  // Estimated rows: from byte `from` and top `top`, `bytes` each but for
  // the last, which ends at `to`; up to `bottom` between two regions (the
  // last one taller), else each as tall as `height`.
  std::size_t from = 0;
  std::size_t to = 0;
  std::size_t bytes = 0;
  Pixels top{};
  Pixels height{};
  std::optional<Pixels> bottom{};
};


std::variant<LazyLineBoxState, Line> LazyLineBoxState::lay_out(
    std::shared_ptr<platform::PlatformTextSystem> text_system, xstd::SharedString text,
    std::span<const FontRange> font_runs, Pixels wrap_width, std::optional<std::size_t> line_clamp,
    std::optional<style::OverflowWrap> overflow_wrap) {
  LinePart first = text_system->compute_line_part(text, font_runs, {}, 1);
  const bool left_to_right = std::ranges::none_of(first.runs, &GlyphRun::right_to_left);
  if (!left_to_right) return Line(std::move(first.runs), std::move(text), first.end.x);
  auto progress = std::make_unique<Progress>(std::move(text), wrap_width, line_clamp, overflow_wrap);
  progress->add(std::move(first));
  return LazyLineBoxState(std::move(text_system), font_runs, std::move(progress));
}

LazyLineBoxState::LazyLineBoxState(std::shared_ptr<platform::PlatformTextSystem> text_system,
                                   std::span<const FontRange> font_runs, std::unique_ptr<Progress> progress)
    : text_system_(std::move(text_system)) {
  for (const FontRange& range : font_runs) font_runs_.push_back(range);
  regions_.push_back(std::move(progress));
  index_segments();
}

LazyLineBoxState::LazyLineBoxState(LazyLineBoxState&&) noexcept = default;
LazyLineBoxState& LazyLineBoxState::operator=(LazyLineBoxState&&) noexcept = default;
LazyLineBoxState::~LazyLineBoxState() = default;

void LazyLineBoxState::lay_out_part(Progress& progress) {
  if (const std::optional<LineCut> past = cut_past_unshown(progress)) {
    progress.next = *past;
    progress.passed_over = true;
  }
  // One piece at a time: the platform's next cut past the next byte.
  progress.add(text_system_->compute_line_part(progress.line.text, {font_runs_.data(), font_runs_.size()},
                                               progress.next, progress.next.utf8_ix + 1));
}

// Out of line, so that the part loop, with the breaker's walk inlined in
// it, compiles as it did before.
[[gnu::noinline]] std::optional<LineCut> LazyLineBoxState::cut_past_unshown(const Progress& progress) const {
  const LineCut& next = progress.next;
  // Only a row of the normal wrap overflows by more than a glyph; it shows
  // from where the next segment may start at the earliest.
  if (!progress.shown_width || progress.mode != style::OverflowWrap::WrapNormal || progress.settled ||
      progress.breaker.segments().empty() || next.utf8_ix == 0 || next.font_range_ix >= font_runs_.size()) {
    return std::nullopt;
  }
  const double shown_to = progress.breaker.open_row_start_x(progress.entries) + progress.shown_width->value;
  if (next.x <= shown_to) return std::nullopt;
  // Within the font range the next part starts in: the letters laid out
  // again before the stretch ends give the row that range's line height.
  const FontRange& range = font_runs_[next.font_range_ix];
  std::size_t range_start = 0;
  for (std::size_t r = 0; r < next.font_range_ix; ++r) range_start += font_runs_[r].len;
  const std::size_t range_end = std::min(range_start + range.len, len());
  if (next.utf8_ix < range_start || next.utf8_ix >= range_end) return std::nullopt;
  // After a word character: one after a space would be a break's candidate.
  const std::string_view text = progress.line.text.view();
  std::size_t before = char_before(text, next.utf8_ix);
  if (!xstd::xtext::is_word_char(zuda::detail::next_char(text, before))) return std::nullopt;
  // Up to a little before the next character that is not a word character,
  // where the row may break, or before the range's end (the line's last
  // byte, which breaks too, is laid out then).
  const std::size_t break_at = word_chars_end(text, next.utf8_ix, range_end);
  const std::size_t resume = laid_out_from(text, break_at, next.utf8_ix);
  if (resume < next.utf8_ix + kPassedOverFrom) return std::nullopt;
  const double advance_per_byte = next.x / static_cast<double>(next.utf8_ix);
  return LineCut{.utf8_ix = resume,
                 .x = next.x + advance_per_byte * static_cast<double>(resume - next.utf8_ix),
                 .run_ix = next.run_ix,
                 .font_range_ix = next.font_range_ix};
}

void LazyLineBoxState::start_over() {
  const Progress& was = *regions_.front();
  auto progress = std::make_unique<Progress>(was.line.text, was.wrap_width, was.line_clamp, was.mode);
  progress->add(text_system_->compute_line_part(progress->line.text, {font_runs_.data(), font_runs_.size()}, {}, 1));
  regions_.clear();
  regions_.push_back(std::move(progress));
}

void LazyLineBoxState::let_go_far_from(Progress& progress, Pixels top, Pixels bottom) {
  const Progress::KeptParts kept = progress.kept_parts(top, bottom, kKeptAroundView);
  std::erase_if(progress.parts_holding_glyphs, [&](std::size_t part_ix) {
    Progress::Part& part = progress.parts[part_ix];
    if (kept.keep(part)) return false;
    for (std::size_t item = part.first_item; item < part.first_item + part.item_count; ++item) {
      std::vector<PlacedGlyph>().swap(std::get<GlyphRun>(progress.line.items[item]).glyphs);
    }
    part.holds_glyphs = false;
    return true;
  });
}

void LazyLineBoxState::hold_glyphs(std::size_t region, xstd::Range parts) const {
  if (parts.empty()) return;
  // The glyphs are the state's cache of its parts' layout: a query fills
  // it, through the pointer, without changing what the state answers.
  Progress& progress = *regions_[region];
  const std::scoped_lock lock(progress.glyphs_lock);
  for (std::size_t part_ix = parts.start; part_ix < parts.end; ++part_ix) {
    Progress::Part& part = progress.parts[part_ix];
    if (part.holds_glyphs) continue;
    // From the cut it started at, the part comes out as it did the first
    // time: wrapping counted its glyphs, and the segments point into them.
    LinePart again = text_system_->compute_line_part(progress.line.text, {font_runs_.data(), font_runs_.size()},
                                                     part.from, part.from.utf8_ix + 1);
    std::size_t glyph_count = 0;
    for (const GlyphRun& run : again.runs) glyph_count += run.glyphs.size();
    if (again.runs.size() != part.item_count || again.end != part.end || glyph_count != part.glyph_count) {
      xlog::fatal(fmt::format("the line part from byte {} of {} came out otherwise when laid out again",
                              part.from.utf8_ix, progress.line.len()));
    }
    for (std::size_t run = 0; run < again.runs.size(); ++run) {
      std::get<GlyphRun>(progress.line.items[part.first_item + run]).glyphs = std::move(again.runs[run].glyphs);
    }
    part.holds_glyphs = true;
    progress.parts_holding_glyphs.push_back(part_ix);
  }
}

void LazyLineBoxState::settle_to(Pixels bottom, std::optional<Pixels> shown_width, std::optional<Pixels> shown_top) {
  const std::optional<Pixels> shown = regions_.front()->shown_width;
  if (shown && (!shown_width || shown_width->value > shown->value)) {
    // A stretch passed over might show now: laid out again with the wider
    // view, the rows settled from the line's start stay settled.
    if (std::ranges::any_of(regions_, [](const auto& region) { return region->passed_over; })) {
      const Pixels settled_to = regions_.front()->settled_to;
      start_over();
      regions_.front()->shown_width = shown_width;
      grow(0, settled_to, std::nullopt);
    }
    for (const auto& region : regions_) region->shown_width = shown_width;
  }
  settle_rows(bottom, shown_top);
  Progress& first = *regions_.front();
  first.settled_to = std::max(first.settled_to, std::min(bottom, first.bottom()));
  // As it goes and once more at the end: a line settled down to its end
  // holds no more glyphs on the way than at the end.
  if (shown_top) {
    for (const auto& region : regions_) let_go_far_from(*region, *shown_top, bottom);
  }
  index_segments();
}

void LazyLineBoxState::settle_rows(Pixels bottom, std::optional<Pixels> shown_top) {
  if (!shown_top || regions_.front()->line_clamp) {
    grow(0, bottom, shown_top);
    return;
  }
  const Pixels view_top = *shown_top;
  // The rows holding the view's top, or the estimate after them.
  std::size_t r = 0;
  while (r + 1 < regions_.size() && regions_[r + 1]->start_top().value <= view_top.value) ++r;
  const Progress& above = *regions_[r];
  if (above.settled || above.shown_end || view_top.value < (above.bottom() + kSettledThroughWithin).value) {
    grow(r, bottom, shown_top);
    return;
  }
  // Far below them: from a row start near the view, found by the bytes the
  // estimate puts there.
  const std::size_t from = above.end_byte();
  const Pixels gap_top = above.bottom();
  std::size_t to = len();
  Pixels gap_bottom = gap_top + above.line.line_height * ((len() - from + mean_row_bytes() - 1) / mean_row_bytes());
  if (r + 1 < regions_.size()) {
    to = regions_[r + 1]->start_byte();
    gap_bottom = regions_[r + 1]->start_top();
  }
  const std::string_view text = above.line.text.view();
  const Pixels anchor = view_top - kStartedAboveView;
  const double along =
      std::clamp(static_cast<double>((anchor - gap_top).value) / static_cast<double>((gap_bottom - gap_top).value), 0.0,
                 1.0);
  std::size_t estimated =
      std::min(to - 1, from + static_cast<std::size_t>(along * static_cast<double>(to - from)));
  while (estimated > from && continues_a_char(text[estimated])) --estimated;
  const std::size_t row_start = row_start_before(text, estimated, from, kPassedOverFrom);
  // Within one font range, laid out from a little before the row start.
  std::size_t range_ix = 0;
  std::size_t range_start = 0;
  while (range_ix + 1 < font_runs_.size() && range_start + font_runs_[range_ix].len <= row_start) {
    range_start += font_runs_[range_ix++].len;
  }
  const std::size_t cut = laid_out_from(text, row_start, std::max(range_start, from));
  const Pixels top = gap_top + Pixels::from_f64(static_cast<double>((gap_bottom - gap_top).value) *
                                                static_cast<double>(row_start - from) / static_cast<double>(to - from));
  if (row_start <= from || row_start >= to || cut <= from || top.value <= gap_top.value) {
    grow(r, bottom, shown_top);
    return;
  }
  const Progress& first = *regions_.front();
  const double advance_per_byte =
      first.next.utf8_ix == 0 ? 0.0 : first.next.x / static_cast<double>(first.next.utf8_ix);
  const LineCut start{.utf8_ix = cut,
                      .x = above.next.x + advance_per_byte * (static_cast<double>(cut) - static_cast<double>(above.next.utf8_ix)),
                      .run_ix = above.next.run_ix,
                      .font_range_ix = range_ix};
  auto island = std::make_unique<Progress>(above.line.text, above.wrap_width, above.line_clamp, above.mode, start,
                                           row_start, top);
  island->shown_width = first.shown_width;
  regions_.insert(regions_.begin() + static_cast<std::ptrdiff_t>(r + 1), std::move(island));
  grow(r + 1, bottom, shown_top);
}

void LazyLineBoxState::grow(std::size_t r, Pixels bottom, std::optional<Pixels> shown_top) {
  while (r < regions_.size()) {
    Progress& region = *regions_[r];
    if (region.shown_end) {
      if (region.bottom().value >= bottom.value) return;
      ++r;
      continue;
    }
    if (region.settled) return;
    if (region.settled_count() > 0 && region.bottom().value >= bottom.value) return;
    lay_out_part(region);
    if (shown_top) let_go_far_from(region, *shown_top, bottom);
    meet_below(r);
  }
}

void LazyLineBoxState::meet_below(std::size_t r) {
  while (r + 1 < regions_.size()) {
    const Progress& above = *regions_[r];
    const Progress& below = *regions_[r + 1];
    const bool reached = above.settled || above.end_byte() >= below.start_byte() ||
                         above.bottom().value >= below.start_top().value;
    if (!reached) return;
    // Rows from the line's start are exact: those below them give way.
    if (r > 0 && meets(r)) return;
    regions_.erase(regions_.begin() + static_cast<std::ptrdiff_t>(r + 1));
  }
}

bool LazyLineBoxState::meets(std::size_t r) {
  Progress& above = *regions_[r];
  Progress& below = *regions_[r + 1];
  // Moved to meet the rows below, the rows above them must stay clear of
  // those above (which meet none yet: the rows above are the newest).
  if (regions_[r - 1]->shown_end) return false;
  const std::size_t meeting = below.start_byte();
  while (!above.settled && above.end_byte() <= meeting) lay_out_part(above);
  // The row holding the first byte of the rows below ends there, and they
  // go on: they stay where they are, and the rows above move to meet them.
  const auto& rows = above.breaker.segments();
  const auto after = std::ranges::upper_bound(rows, meeting, {}, &Segment::utf8_ix);
  if (after == rows.begin()) return false;
  std::size_t k = static_cast<std::size_t>(after - rows.begin()) - 1;
  if (rows[k].utf8_ix != meeting) {
    std::size_t end = above.breaker.first_entries()[k];
    while (end < above.entries.size() && above.entries.at(end).utf8_ix < meeting) ++end;
    if (end == above.entries.size() || above.entries.at(end).utf8_ix != meeting) return false;
    above.breaker.end_segment_at(above.entries, k, end);
    ++k;
  }
  const Pixels by = below.start_top() - above.breaker.segments()[k].top;
  if ((above.start_top() + by).value < regions_[r - 1]->bottom().value) return false;
  above.breaker.move_down(by);
  above.top += by;
  above.shown_end = k;
  return true;
}

std::size_t LazyLineBoxState::mean_row_bytes() const {
  std::size_t bytes = 0;
  std::size_t rows = 0;
  for (const auto& region : regions_) {
    const xstd::Range shown = region->shown_rows();
    if (shown.empty()) continue;
    bytes += region->end_byte() - region->start_byte();
    rows += shown.size();
  }
  if (rows == 0) return std::max<std::size_t>(1, len());
  // A thirty-second fewer than the settled rows hold on average, so that
  // the estimate errs towards a box a little too tall. A view scrolled to
  // the estimated end then settles the line's end, and the box shrinks to
  // it rather than growing past the view.
  const std::size_t average = bytes / rows;
  return std::max<std::size_t>(1, average - average / 32);
}

void LazyLineBoxState::index_segments() {
  stretches_.clear();
  std::size_t k = 0;
  const std::size_t mean = mean_row_bytes();
  std::size_t settled_rows = 0;
  for (std::size_t r = 0; r < regions_.size(); ++r) {
    const Progress& region = *regions_[r];
    const xstd::Range rows = region.shown_rows();
    if (!rows.empty()) {
      stretches_.push_back({.first_segment = k, .region = r, .count = rows.size()});
      k += rows.size();
      settled_rows += rows.size();
    }
    if (region.shown_end || region.settled) continue;
    const std::size_t from = region.end_byte();
    const Pixels top = region.bottom();
    const Pixels height = region.line.line_height;
    if (r + 1 < regions_.size()) {
      // Up to the rows below, as many as fit between.
      const Progress& below = *regions_[r + 1];
      const std::size_t to = below.start_byte();
      if (to <= from) continue;
      const Pixels bottom = below.start_top();
      std::size_t count = 1;
      if (height.value > 0 && bottom.value > top.value) {
        count = static_cast<std::size_t>((bottom - top).value / height.value);
      }
      count = std::clamp<std::size_t>(count, 1, to - from);
      stretches_.push_back({.first_segment = k, .region = r, .count = count, .estimated = true, .from = from,
                            .to = to, .bytes = (to - from) / count, .top = top, .height = height, .bottom = bottom});
      k += count;
      continue;
    }
    // Up to the line's end, each row the mean's bytes, the last the rest.
    const std::size_t rest = len() - from;
    const std::size_t bytes = settled_rows == 0 ? rest : mean;
    std::size_t count = std::max<std::size_t>(1, (rest + bytes - 1) / bytes);
    if (region.line_clamp) count = std::min(count, std::max<std::size_t>(1, *region.line_clamp - settled_rows));
    stretches_.push_back({.first_segment = k, .region = r, .count = count, .estimated = true, .from = from,
                          .to = len(), .bytes = bytes, .top = top, .height = height});
    k += count;
  }
  segment_count_ = k;
}

const LazyLineBoxState::Stretch& LazyLineBoxState::stretch_of(std::size_t k) const {
  const auto after = std::ranges::upper_bound(stretches_, k, {}, &Stretch::first_segment);
  if (after == stretches_.begin()) xlog::fatal(fmt::format("segment {} of a lazy line has no stretch", k));
  return *std::prev(after);
}

std::size_t LazyLineBoxState::region_holding_byte(std::size_t ix) const {
  for (std::size_t r = 0; r < regions_.size(); ++r) {
    const Progress& region = *regions_[r];
    if (region.shown_rows().empty()) continue;
    if (region.start_byte() <= ix && (ix < region.end_byte() || (region.settled && ix == len()))) return r;
  }
  return 0;
}

bool LazyLineBoxState::is_settled() const { return regions_.size() == 1 && regions_.front()->settled; }

std::size_t LazyLineBoxState::len() const { return regions_.front()->line.len(); }

std::size_t LazyLineBoxState::settled_segment_count() const {
  return stretches_.empty() || stretches_.front().estimated ? 0 : stretches_.front().count;
}

bool LazyLineBoxState::segment_is_settled(std::size_t k) const { return !stretch_of(k).estimated; }

std::size_t LazyLineBoxState::segment_count() const { return segment_count_; }

Segment LazyLineBoxState::segment(std::size_t k) const {
  const Stretch& stretch = stretch_of(k);
  const Progress& region = *regions_[stretch.region];
  const std::size_t step = k - stretch.first_segment;
  if (!stretch.estimated) return region.breaker.segments()[region.first_shown + step];
  // The first estimated segment after a region's rows starts where its
  // breaking stands; the others follow it at even steps, the last holding
  // the rest (and, between two regions, reaching the rows below).
  const Segment first = region.first_estimated();
  const bool last = step + 1 == stretch.count;
  Segment estimated = step == 0 && !stretch.bottom
                          ? first
                          : Segment{.x = first.x + static_cast<double>(step) *
                                                       static_cast<double>(region.wrap_width.value)};
  estimated.utf8_ix = stretch.from + step * stretch.bytes;
  estimated.len = last ? stretch.to - estimated.utf8_ix : stretch.bytes;
  estimated.top = stretch.top + stretch.height * step;
  estimated.height = stretch.height;
  if (last && stretch.bottom) estimated.height = std::max(Pixels{}, *stretch.bottom - estimated.top);
  estimated.width = region.wrap_width;
  return estimated;
}

std::size_t LazyLineBoxState::segment_end(std::size_t k) const {
  return k + 1 < segment_count() ? segment(k + 1).utf8_ix : len();
}

SegmentGlyphRuns LazyLineBoxState::glyph_runs(std::size_t k) const {
  const Stretch& stretch = stretch_of(k);
  const Progress& region = *regions_[stretch.region];
  const auto& segments = region.breaker.segments();
  const LineItems& items = region.line.items;
  const std::size_t row = region.first_shown + (k - stretch.first_segment);
  const SegmentGlyphRuns runs{
      {items.data(), items.size()}, segments[row], row + 1 < segments.size() ? &segments[row + 1] : nullptr};
  hold_glyphs(stretch.region, region.parts_holding_items(runs.items()));
  return runs;
}

Pixels LazyLineBoxState::width() const {
  const Progress& first = *regions_.front();
  if (!is_settled()) return first.wrap_width;
  return detail::wrapped_width(first.line.width, first.wrap_width);
}

Pixels LazyLineBoxState::height() const {
  const std::size_t count = segment_count();
  if (count == 0) return Pixels();
  const Segment last = segment(count - 1);
  return last.top + last.height;
}

double LazyLineBoxState::position_x_from_utf8_ix(std::size_t ix) const {
  const std::size_t r = region_holding_byte(ix);
  hold_glyphs(r, regions_[r]->parts_holding_byte(ix));
  return regions_[r]->line.position_x_from_utf8_ix(ix);
}

std::optional<std::size_t> LazyLineBoxState::utf8_ix_from_position_x(std::size_t segment_ix, double x) const {
  const std::size_t r = segment_ix < segment_count() ? stretch_of(segment_ix).region : 0;
  hold_glyphs(r, regions_[r]->parts_holding_x(x));
  return regions_[r]->line.utf8_ix_from_position_x(x);
}

const Line& LazyLineBoxState::line() const { return regions_.front()->line; }

}  // namespace zuda::line
