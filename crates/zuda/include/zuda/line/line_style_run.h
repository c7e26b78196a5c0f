#pragma once

// LineStyleRun: how a stretch of a hard line is drawn: its text colour and
// decorations. The font does not take part; it lives in the FontRanges.

#include <cstddef>
#include <optional>

#include <fmt/core.h>

#include "color/hsla.h"
#include "zuda/style/text_decoration.h"
#include "zuda/util/debug_formatter.h"

namespace zuda::line {

struct LineStyleRun {
  color::Hsla color{};
  std::size_t len = 0;  // bytes
  std::optional<style::StrikethroughStyle> strikethrough{};
  std::optional<style::UnderlineStyle> underline{};
  std::optional<color::Hsla> background_color{};

  friend constexpr bool operator==(const LineStyleRun&, const LineStyleRun&) = default;
};

}  // namespace zuda::line

// "LineStyleRun { color: Hsla { … }, len: 3, strikethrough: None, … }".
template <>
struct fmt::formatter<zuda::line::LineStyleRun> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const zuda::line::LineStyleRun& run, fmt::format_context& ctx) const;
};
