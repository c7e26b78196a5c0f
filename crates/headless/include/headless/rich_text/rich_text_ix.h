#pragma once

// Positions in a rich text document. Every position is given in two index
// spaces at once, both UTF-8 byte offsets:
//
//   tag text    the Markdown source as the caller passed it, markup included;
//   rich text   the text the document shows, in which each text run counts
//               its bytes, and each break, rule and block end (paragraph,
//               heading, code block, list, list item, table cell) counts
//               one byte.
//
//   "**Hi** there\n"      tag text
//    Hi there             rich text: "Hi" is (2, 0)..(4, 2), " there" (6, 2)..(12, 8)
//
// A text run shows its source bytes as written, so across a run the two
// spaces move together byte for byte.
//
// Debug forms: a position "(2, 0)", a range "(2, 0)..(4, 2)".

#include <cstddef>
#include <cstdint>

#include <fmt/core.h>

#include "zuda/util/debug_formatter.h"

namespace headless::rich_text {

struct RichTextRange;

struct RichTextIx {
  std::size_t tag_text_utf8_ix = 0;
  std::size_t rich_text_utf8_ix = 0;

  static RichTextRange new_range(RichTextIx start, RichTextIx end);

  friend constexpr bool operator==(const RichTextIx&, const RichTextIx&) = default;
};

struct RichTextRange {
  RichTextIx start;
  RichTextIx end;

  friend constexpr bool operator==(const RichTextRange&, const RichTextRange&) = default;
};

inline RichTextRange RichTextIx::new_range(RichTextIx start, RichTextIx end) { return {start, end}; }

// Which of two ranges a rich-text offset on their shared boundary belongs
// to: the one that starts there, or the one that ends there.
enum class RichTextRangeBound : std::uint8_t { Start, End };

}  // namespace headless::rich_text

template <>
struct fmt::formatter<headless::rich_text::RichTextIx> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const headless::rich_text::RichTextIx& ix, fmt::format_context& ctx) const;
};

template <>
struct fmt::formatter<headless::rich_text::RichTextRange> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const headless::rich_text::RichTextRange& range,
                                       fmt::format_context& ctx) const;
};

template <>
struct fmt::formatter<headless::rich_text::RichTextRangeBound> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(headless::rich_text::RichTextRangeBound bound, fmt::format_context& ctx) const;
};
