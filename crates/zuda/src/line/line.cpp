#include "zuda/line/line.h"

#include <algorithm>
#include <utility>

#include "xlog/xlog.h"

namespace zuda::line {
namespace {

constexpr std::string_view kLineLogTarget = "zuda::line::line";

bool is_continuation_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

bool is_char_boundary(std::string_view text, std::size_t ix) {
  return ix == text.size() || (ix < text.size() && !is_continuation_byte(text[ix]));
}

std::size_t char_count(std::string_view text) {
  return static_cast<std::size_t>(std::ranges::count_if(text, [](char byte) { return !is_continuation_byte(byte); }));
}

// A line of more items than this (a long line is shaped a piece at a time,
// one run a piece) is searched for the item a byte or an x falls in rather
// than walked from its start.
constexpr std::size_t kItemsWalked = 16;

// Where a walk over the items of a line that reads left to right may start
// looking for `value`, given each item's `key` (rising along the items):
// the item before the first whose key reaches it. None of the items before
// that one holds what is looked for.
template <typename Key, typename Value>
std::size_t first_item_to_walk(const LineItems& items, Value value, Key key) {
  if (items.size() <= kItemsWalked) return 0;
  const auto* begin = items.data();
  const auto* reached =
      std::partition_point(begin, begin + items.size(), [&](const LineItem& item) { return key(item) < value; });
  return reached == begin ? 0 : static_cast<std::size_t>(reached - begin) - 1;
}

// The glyphs stand relative to the run: moving it moves them.
void move_right(GlyphRun& run, double by) { run.x += by; }

}  // namespace

Line::Line(std::vector<GlyphRun> runs, xstd::SharedString text, double width)
    : text(std::move(text)), width(width) {
  append_runs(std::move(runs));
}

void Line::append_runs(std::vector<GlyphRun> runs) {
  for (GlyphRun& run : runs) {
    line_height = std::max(line_height, run.line_height);
    items.emplace_back(std::move(run));
  }
}

void Line::set_span_element_layouts(std::optional<std::span<const line::SpanElementLayout>> layouts) {
  if (!layouts || layouts->empty()) return;
  // In the order of their indices (stable, so elements at one index keep
  // theirs): an element is then never behind the run being walked, and
  // every run is carried over whatever order the caller gave.
  std::vector<line::SpanElementLayout> spans(layouts->begin(), layouts->end());
  std::ranges::stable_sort(spans, {}, &line::SpanElementLayout::utf8_ix);

  const double unwrapped_width = width;
  double offset = 0;
  std::size_t next_span = 0;
  LineItems placed;
  const auto place_span = [&](line::SpanElementLayout span, double x) {
    span.bounds.origin.x = geometry::Pixels::from_f64(x);
    offset += static_cast<double>(span.bounds.size.width.value);
    line_height = std::max(line_height, span.bounds.size.height);
    placed.emplace_back(span);
  };

  for (LineItem& item : items) {
    if (auto* span = std::get_if<line::SpanElementLayout>(&item)) {
      span->bounds.origin.x = geometry::Pixels::from_f64(static_cast<double>(span->bounds.origin.x.value) + offset);
      placed.emplace_back(*span);
      continue;
    }
    GlyphRun run = std::move(std::get<GlyphRun>(item));
    // Elements before the run's end go in at their index; one that falls
    // before the run (between runs) goes in front of it.
    while (next_span < spans.size() && spans[next_span].utf8_ix < run.utf8_ix + run.len) {
      if (spans[next_span].utf8_ix > run.utf8_ix) {
        auto [left, right] = std::move(run).split(spans[next_span].utf8_ix);
        move_right(left, offset);
        placed.emplace_back(std::move(left));
        run = std::move(right);
      }
      place_span(spans[next_span++], run.x + offset);
    }
    move_right(run, offset);
    placed.emplace_back(std::move(run));
  }
  // The rest close the line; those beyond it have nowhere to go.
  for (; next_span < spans.size() && spans[next_span].utf8_ix <= len(); ++next_span) {
    place_span(spans[next_span], unwrapped_width + offset);
  }

  items = std::move(placed);
  width = unwrapped_width + offset;
}

bool Line::reads_left_to_right() const {
  return std::ranges::none_of(items, [](const LineItem& item) {
    const auto* run = std::get_if<GlyphRun>(&item);
    return run != nullptr && run->right_to_left();
  });
}

double Line::position_x_from_utf8_ix(std::size_t ix) const {
  XLOG_DEBUG_T(kLineLogTarget, "utf8_ix={}", ix);
  std::optional<double> inside_ligature;
  // The glyph drawing the text's last character, for the line's end.
  const GlyphRun* last_run = nullptr;
  std::size_t last_glyph = 0;
  // Left to right, the glyphs drawing byte `ix` stand in the run holding it
  // (or end the one before, for a ligature): the walk starts there and ends
  // at the first run past it.
  const bool left_to_right = items.size() > kItemsWalked && reads_left_to_right();
  const std::size_t from = !left_to_right ? 0 : first_item_to_walk(items, ix, [](const LineItem& item) {
    if (const auto* span = std::get_if<line::SpanElementLayout>(&item)) return span->utf8_ix;
    const auto& run = *std::get_if<GlyphRun>(&item);
    return run.glyphs.empty() ? run.utf8_ix : run.glyphs.back().index;
  });
  for (std::size_t item_ix = from; item_ix < items.size(); ++item_ix) {
    const auto* run = std::get_if<GlyphRun>(&items[item_ix]);
    if (run == nullptr) continue;
    if (left_to_right && !run->glyphs.empty() && run->glyphs.front().index > ix) break;
    for (std::size_t i = 0; i < run->glyphs.size(); ++i) {
      const PlacedGlyph& glyph = run->glyphs[i];
      if (glyph.index == ix) return run->leading_edge_x(i);
      if (last_run == nullptr || glyph.index > last_run->glyphs[last_glyph].index) {
        last_run = run;
        last_glyph = i;
      }
      if (inside_ligature || glyph.index > ix || !is_char_boundary(text, ix)) continue;
      // A glyph drawing several characters: its advance is shared out
      // evenly among them, so a caret between them lies inside the glyph.
      const std::size_t glyph_end = std::min(run->glyph_end_index(i), len());
      if (ix >= glyph_end) continue;
      const std::string_view drawn = text.view().substr(glyph.index, glyph_end - glyph.index);
      const std::size_t drawn_chars = char_count(drawn);
      if (drawn_chars == 0) continue;
      const double share =
          static_cast<double>(char_count(drawn.substr(0, ix - glyph.index))) / static_cast<double>(drawn_chars);
      const double advance = static_cast<double>(run->glyph_advance(i).value);
      inside_ligature = run->right_to_left() ? run->glyph_end_x(i) - advance * share : run->glyph_x(i) + advance * share;
    }
  }
  if (inside_ligature) return *inside_ligature;
  // After text that ends reading right to left, the caret stands left of
  // its last character.
  if (ix == len() && last_run != nullptr && last_run->right_to_left()) return last_run->glyph_x(last_glyph);
  XLOG_DEBUG_T(kLineLogTarget, "size.width={}", width);
  return width;
}

std::optional<std::size_t> Line::utf8_ix_from_position_x(double x) const {
  if (x < 0.0) return std::nullopt;
  if (x > width) return len();
  // Left to right, items stand along the row in their order: the walk
  // starts at the one reaching past `x`.
  const bool left_to_right = items.size() > kItemsWalked && reads_left_to_right();
  const std::size_t from = !left_to_right ? 0 : first_item_to_walk(items, x, [](const LineItem& item) {
    if (const auto* span = std::get_if<line::SpanElementLayout>(&item)) {
      return static_cast<double>((span->bounds.origin.x + span->bounds.size.width).value);
    }
    return std::get_if<GlyphRun>(&item)->end_x();
  });
  for (std::size_t item_ix = from; item_ix < items.size(); ++item_ix) {
    const auto* run = std::get_if<GlyphRun>(&items[item_ix]);
    if (run == nullptr) continue;
    for (std::size_t i = 0; i < run->glyphs.size(); ++i) {
      if (run->glyph_end_x(i) > x) return run->glyphs[i].index;
    }
  }
  return len();
}

}  // namespace zuda::line
