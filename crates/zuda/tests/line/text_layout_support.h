#pragma once

// Shared set-up of the text-layout tests: the fixed-advance fake text system
// with a 20 px font, so every character is 10 px wide, and lines 24 px tall.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/pixels.h"
#include "zuda/line/font_range.h"
#include "zuda/line/line_box_state.h"
#include "zuda/line/line_box_state_cache.h"
#include "zuda/testing/fake_text_system.h"

namespace zuda::line::testing {

inline constexpr geometry::Pixels kFontSize{20.0f};
inline constexpr geometry::Pixels kCharWidth{10.0f};
inline constexpr geometry::Pixels kLineHeight{24.0f};
inline constexpr font::FontId kFont{0};

inline FontRange font_range(std::size_t len) { return {len, kFont, kFontSize, kLineHeight}; }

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
