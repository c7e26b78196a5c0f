/*
 * Splits a text at its newlines and shapes each hard line into a box holding its style runs, its
 * layout state and its byte offset in the text. One RunCursor walks the runs alongside the text,
 * so a run may span several lines and a line several runs. Non-empty lines get their layout from
 * the line box state cache, and the number of visual lines used so far is carried from line to
 * line to keep to the clamp.
 */
#include "zuda/text_system/text_shaper.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "line/debug_list.h"
#include "xlog/xlog.h"

namespace zuda::text_system {
namespace {

constexpr std::string_view kTextShaperLogTarget = "zuda::text_system::text_shaper";

// The runs of a text, consumed byte by byte across its hard lines.
class RunCursor {
 public:
  // The first run's length is loaded here; current() loads the later ones as it steps onto them.
  explicit RunCursor(std::span<const LineRun> runs) : runs_(runs), left_(runs.empty() ? 0 : runs.front().len) {}

  // The run covering the next byte, past runs of no bytes; null once the
  // runs are used up.
  const LineRun* current() {
    // A loop, not a single step, because several runs of no bytes may follow each other.
    while (ix_ < runs_.size() && left_ == 0) {
      if (++ix_ < runs_.size()) left_ = runs_[ix_].len;
    }
    return ix_ < runs_.size() ? &runs_[ix_] : nullptr;
  }
  std::size_t bytes_left() const { return left_; }
  // Consumes `bytes` of the current run; requires current() to be a run.
  void advance(std::size_t bytes) { left_ -= std::min(bytes, left_); }

 private:
  std::span<const LineRun> runs_;
  std::size_t ix_ = 0;
  std::size_t left_;
};

}  // namespace

TextShaper::TextShaper(std::shared_ptr<platform::PlatformTextSystem> platform_text_system)
    : line_box_state_cache_(std::move(platform_text_system)) {}

TextShaper::LineBoxes TextShaper::shape(std::string_view text, std::span<const LineRun> runs,
                                        std::optional<std::span<const line::SpanElementLayout>> span_element_layouts,
                                        geometry::Pixels line_height, std::optional<geometry::Pixels> wrap_width,
                                        std::optional<std::size_t> line_clamp,
                                        std::optional<style::OverflowWrap> overflow_wrap, bool settles_in_view) {
  LineBoxes boxes;
  // Without a clamp the limit is the largest size, so the loop ends only at the last hard line.
  const std::size_t clamp = line_clamp.value_or(std::numeric_limits<std::size_t>::max());
  std::size_t visual_lines = 0;
  RunCursor cursor(runs);
  std::size_t line_start = 0;
  // An empty text still gives one empty line, and "a\n" gives two: the second starts at the text's
  // end, where substr is still valid. A clamp of 0 gives no boxes.
  while (visual_lines < clamp) {
    const std::size_t line_break = text.find('\n', line_start);
    const std::string_view line_text = text.substr(
        line_start, line_break == std::string_view::npos ? std::string_view::npos : line_break - line_start);

    // The line's runs: font runs merge while font, size and line height
    // stay; style runs while the drawing does.
    util::SmallVec<line::FontRange, 8> font_runs;
    line::LineBox::StyleRuns style_runs;
    for (std::size_t left = line_text.size(); left > 0;) {
      const LineRun* run = cursor.current();
      // The runs cover fewer bytes than the text: what is left of the line stays without runs.
      if (run == nullptr) break;
      // A piece ends at the run's end or the line's, whichever comes first. For "ab\ncd" and one
      // run of 5 bytes, the first line takes 2, the break 1 and the second line the last 2.
      const std::size_t piece = std::min(cursor.bytes_left(), left);
      if (!font_runs.empty() && font_runs.back().font_id == run->font_id &&
          font_runs.back().font_size == run->font_size && font_runs.back().line_height == run->line_height) {
        font_runs.back().len += piece;
      } else {
        font_runs.push_back({piece, run->font_id, run->font_size, run->line_height});
      }
      if (!style_runs.empty() && run->is_line_style_run_matched(style_runs.back())) {
        style_runs.back().len += piece;
      } else {
        style_runs.push_back({run->color, piece, run->strikethrough, run->underline, run->background_color});
      }
      cursor.advance(piece);
      left -= piece;
    }

    std::shared_ptr<const line::LineBoxState> state;
    if (line_text.empty()) {
      state = std::make_shared<const line::LineBoxState>(line::LineBoxState::empty(span_element_layouts, line_height));
    } else {
      // The line may use only what the earlier ones left: with a clamp of 3 and a first line
      // wrapped into 2 segments, the second gets 1. The loop condition keeps this at 1 or more.
      const std::optional<std::size_t> lines_left = line_clamp ? std::optional(clamp - visual_lines) : std::nullopt;
      state = line_box_state_cache_.line_box_state(line_text, {font_runs.data(), font_runs.size()},
                                                   span_element_layouts, wrap_width, lines_left, overflow_wrap,
                                                   settles_in_view);
    }
    // Logged before the push below moves the style runs away.
    XLOG_DEBUG_T(kTextShaperLogTarget, "line_style_runs={:?}", line::detail::debug_list(style_runs));
    visual_lines += state->segment_count();
    boxes.push_back({std::move(style_runs), std::move(state), line_start});

    if (line_break == std::string_view::npos) break;
    line_start = line_break + 1;
    // The line break takes one byte of the run covering it.
    if (cursor.current() != nullptr) cursor.advance(1);
  }
  return boxes;
}

}  // namespace zuda::text_system
