#pragma once

// Shared set-up of the text-layout tests: the fixed-advance fake text system
// with a 20 px font, so every character is 10 px wide, and lines 24 px tall.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geometry/pixels.h"
#include "zuda/line/font_range.h"
#include "zuda/line/glyph_run.h"
#include "zuda/line/line.h"
#include "zuda/line/line_box_state.h"
#include "zuda/line/line_box_state_cache.h"
#include "zuda/testing/fake_text_system.h"

namespace zuda::line::testing {

inline constexpr geometry::Pixels kFontSize{20.0f};
inline constexpr geometry::Pixels kCharWidth{10.0f};
inline constexpr geometry::Pixels kLineHeight{24.0f};
inline constexpr font::FontId kFont{0};

inline FontRange font_range(std::size_t len) { return {len, kFont, kFontSize, kLineHeight}; }

// A run as a platform lays it out: the byte indices of its glyphs from left
// to right, each glyph 10 px wide.
struct LaidOutRun {
  std::uint8_t bidi_level;
  std::vector<std::size_t> left_to_right;
  std::size_t utf8_ix;
  std::size_t len;
};

inline Line line_of(std::string_view text, const std::vector<LaidOutRun>& runs_left_to_right) {
  using geometry::Pixels;
  using geometry::px;
  std::vector<GlyphRun> runs;
  Pixels x;
  for (const LaidOutRun& laid_out : runs_left_to_right) {
    GlyphRun run;
    run.ix = runs.size();
    run.utf8_ix = laid_out.utf8_ix;
    run.len = laid_out.len;
    run.bidi_level = laid_out.bidi_level;
    run.line_height = kLineHeight;
    const Pixels start = x;
    run.x = static_cast<double>(start.value);
    for (const std::size_t index : laid_out.left_to_right) {
      run.glyphs.push_back({.position = {x - start, px(0)}, .index = static_cast<std::uint32_t>(index)});
      x += kCharWidth;
    }
    run.width = x - start;
    runs.push_back(std::move(run));
  }
  return Line(std::move(runs), xstd::SharedString(text), static_cast<double>(x.value));
}

// The text of each segment of `state`.
inline std::vector<std::string> segment_texts(const LineBoxState& state) {
  std::vector<std::string> texts;
  for (const Segment& segment : state.segments) {
    texts.emplace_back(state.line->text.view().substr(segment.utf8_ix, segment.len));
  }
  return texts;
}

struct TextLayoutTest {
  std::shared_ptr<zuda::testing::FakeTextSystem> text_system = std::make_shared<zuda::testing::FakeTextSystem>();
  LineBoxStateCache cache{text_system};

  // `text` in the 20 px font, through the cache.
  std::shared_ptr<const LineBoxState> lay_out(
      std::string_view text, std::optional<geometry::Pixels> wrap_width = std::nullopt,
      std::optional<std::size_t> line_clamp = std::nullopt,
      std::optional<style::OverflowWrap> overflow_wrap = std::nullopt,
      std::optional<std::span<const line::SpanElementLayout>> spans = std::nullopt) {
    const FontRange runs[] = {font_range(text.size())};
    return cache.line_box_state(text, runs, spans, wrap_width, line_clamp, overflow_wrap);
  }
};

}  // namespace zuda::line::testing
