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

// Cyrillic's combining marks are word characters that join the letter
// before them: laying out never starts at one.
bool joins_letter_before(char32_t c) { return c >= 0x0483 && c <= 0x0489; }

}  // namespace

struct LazyLineBoxState::Progress {
  Progress(xstd::SharedString text, Pixels wrap_width, std::optional<std::size_t> line_clamp,
           std::optional<style::OverflowWrap> overflow_wrap)
      : line({}, std::move(text), 0),
        entries(line.text.view()),
        breaker(line.len(), line_clamp, overflow_wrap.value_or(style::OverflowWrap::WrapNormal), wrap_width),
        wrap_width(wrap_width),
        line_clamp(line_clamp),
        mode(overflow_wrap.value_or(style::OverflowWrap::WrapNormal)) {}

  // The line's parts laid out so far, one after the other: its width and
  // line height so far too.
  Line line;
  detail::LeftToRightEntries entries;
  detail::SegmentBreaker<detail::LeftToRightEntries> breaker;
  Pixels wrap_width;
  std::optional<std::size_t> line_clamp;
  style::OverflowWrap mode;
  LineCut next{};  // where the next part starts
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
    breaker.visit(entries, entries.size(), settled);
    if (settled) breaker.finish(entries, line.len(), line.width);
  }

  // The segments closed so far (all of them once settled).
  std::size_t settled_count() const {
    const std::size_t count = breaker.segments().size();
    return settled || count == 0 ? count : count - 1;
  }

  // Where the segment after the settled ones starts and stands.
  Segment first_estimated() const {
    const auto& segments = breaker.segments();
    return segments.empty() ? Segment{} : segments.back();
  }

  // Bytes of every estimated segment but the last, which holds the rest: a
  // thirty-second fewer than the settled ones hold on average, so that the
  // estimate errs towards a box a little too tall. A view scrolled to the
  // estimated end then settles the whole line, and the box shrinks to it
  // rather than growing past the view.
  std::size_t estimated_bytes() const {
    const std::size_t settled_count = this->settled_count();
    const std::size_t from = first_estimated().utf8_ix;
    if (settled_count == 0) return line.len() - from;
    const std::size_t average = from / settled_count;
    return std::max<std::size_t>(1, average - average / 32);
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

  std::size_t estimated_count() const {
    if (settled) return 0;
    const std::size_t rest = line.len() - first_estimated().utf8_ix;
    const std::size_t bytes = estimated_bytes();
    std::size_t count = std::max<std::size_t>(1, (rest + bytes - 1) / bytes);
    if (line_clamp) count = std::min(count, std::max<std::size_t>(1, *line_clamp - settled_count()));
    return count;
  }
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
    : text_system_(std::move(text_system)), progress_(std::move(progress)) {
  for (const FontRange& range : font_runs) font_runs_.push_back(range);
}

LazyLineBoxState::LazyLineBoxState(LazyLineBoxState&&) noexcept = default;
LazyLineBoxState& LazyLineBoxState::operator=(LazyLineBoxState&&) noexcept = default;
LazyLineBoxState::~LazyLineBoxState() = default;

void LazyLineBoxState::lay_out_part() {
  Progress& progress = *progress_;
  if (const std::optional<LineCut> past = cut_past_unshown()) {
    progress.next = *past;
    progress.passed_over = true;
  }
  // One piece at a time: the platform's next cut past the next byte.
  progress.add(text_system_->compute_line_part(progress.line.text, {font_runs_.data(), font_runs_.size()},
                                               progress.next, progress.next.utf8_ix + 1));
}

// Out of line, so that the part loop, with the breaker's walk inlined in
// it, compiles as it did before.
[[gnu::noinline]] std::optional<LineCut> LazyLineBoxState::cut_past_unshown() const {
  const Progress& progress = *progress_;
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
  std::size_t resume = break_at;
  for (std::size_t k = 0; k < kLaidOutBeforeBreak && resume > next.utf8_ix; ++k) resume = char_before(text, resume);
  while (resume > next.utf8_ix) {
    std::size_t at = resume;
    if (!joins_letter_before(zuda::detail::next_char(text, at))) break;
    resume = char_before(text, resume);
  }
  if (resume < next.utf8_ix + kPassedOverFrom) return std::nullopt;
  const double advance_per_byte = next.x / static_cast<double>(next.utf8_ix);
  return LineCut{.utf8_ix = resume,
                 .x = next.x + advance_per_byte * static_cast<double>(resume - next.utf8_ix),
                 .run_ix = next.run_ix,
                 .font_range_ix = next.font_range_ix};
}

void LazyLineBoxState::start_over() {
  const Progress& was = *progress_;
  auto progress = std::make_unique<Progress>(was.line.text, was.wrap_width, was.line_clamp, was.mode);
  progress->add(text_system_->compute_line_part(progress->line.text, {font_runs_.data(), font_runs_.size()}, {}, 1));
  progress_ = std::move(progress);
}

void LazyLineBoxState::let_go_far_from(Pixels top, Pixels bottom) {
  Progress& progress = *progress_;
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

void LazyLineBoxState::hold_glyphs(xstd::Range parts) const {
  if (parts.empty()) return;
  // The glyphs are the state's cache of its parts' layout: a query fills
  // it, through the pointer, without changing what the state answers.
  Progress& progress = *progress_;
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
  const std::optional<Pixels>& shown = progress_->shown_width;
  if (shown && (!shown_width || shown_width->value > shown->value)) {
    // A stretch passed over might show now: laid out again with the wider
    // view, settled rows stay settled.
    if (progress_->passed_over) {
      bottom = std::max(bottom, progress_->settled_to);
      start_over();
    }
    progress_->shown_width = shown_width;
  }
  progress_->settled_to = std::max(progress_->settled_to, bottom);
  while (!progress_->settled) {
    const std::size_t count = progress_->settled_count();
    if (count > 0) {
      const Segment& last = progress_->breaker.segments()[count - 1];
      if ((last.top + last.height).value >= bottom.value) break;
    }
    lay_out_part();
    // As it goes: a line settled down to its end holds no more glyphs on
    // the way than at the end.
    if (shown_top) let_go_far_from(*shown_top, bottom);
  }
  if (shown_top) let_go_far_from(*shown_top, bottom);
}

bool LazyLineBoxState::is_settled() const { return progress_->settled; }

std::size_t LazyLineBoxState::len() const { return progress_->line.len(); }

std::size_t LazyLineBoxState::settled_segment_count() const { return progress_->settled_count(); }

std::size_t LazyLineBoxState::segment_count() const {
  return progress_->settled_count() + progress_->estimated_count();
}

Segment LazyLineBoxState::segment(std::size_t k) const {
  const Progress& progress = *progress_;
  const std::size_t settled_count = progress.settled_count();
  if (k < settled_count) return progress.breaker.segments()[k];
  // The first estimated segment starts where the breaking stands; the
  // others follow it at even steps, the last holding the rest.
  const std::size_t step = k - settled_count;
  const Segment first = progress.first_estimated();
  const std::size_t bytes = progress.estimated_bytes();
  const Pixels height = progress.line.line_height;
  Segment estimated = step == 0 ? first : Segment{.x = first.x + static_cast<double>(step) *
                                                                    static_cast<double>(progress.wrap_width.value)};
  estimated.utf8_ix = first.utf8_ix + step * bytes;
  estimated.len = step + 1 == progress.estimated_count() ? len() - estimated.utf8_ix : bytes;
  estimated.top = first.top + height * step;
  estimated.height = height;
  estimated.width = progress.wrap_width;
  return estimated;
}

std::size_t LazyLineBoxState::segment_end(std::size_t k) const {
  return k + 1 < segment_count() ? segment(k + 1).utf8_ix : len();
}

SegmentGlyphRuns LazyLineBoxState::glyph_runs(std::size_t k) const {
  const auto& segments = progress_->breaker.segments();
  const LineItems& items = progress_->line.items;
  const SegmentGlyphRuns runs{
      {items.data(), items.size()}, segments[k], k + 1 < segments.size() ? &segments[k + 1] : nullptr};
  hold_glyphs(progress_->parts_holding_items(runs.items()));
  return runs;
}

Pixels LazyLineBoxState::width() const {
  const Progress& progress = *progress_;
  if (!progress.settled) return progress.wrap_width;
  return detail::wrapped_width(progress.line.width, progress.wrap_width);
}

Pixels LazyLineBoxState::height() const {
  const std::size_t count = segment_count();
  if (count == 0) return Pixels();
  const Segment last = segment(count - 1);
  return last.top + last.height;
}

double LazyLineBoxState::position_x_from_utf8_ix(std::size_t ix) const {
  hold_glyphs(progress_->parts_holding_byte(ix));
  return progress_->line.position_x_from_utf8_ix(ix);
}

std::optional<std::size_t> LazyLineBoxState::utf8_ix_from_position_x(double x) const {
  hold_glyphs(progress_->parts_holding_x(x));
  return progress_->line.utf8_ix_from_position_x(x);
}

const Line& LazyLineBoxState::line() const { return progress_->line; }

}  // namespace zuda::line
