#pragma once

// Highlights: what the highlighter answers for a text (syntax/syntax_manager.h).
//
// A SyntaxHighlightStyle is how one capture of one language's highlight query
// looks under the current theme (syntax/language_table.h resolves it); a
// SyntaxHighlight is a byte range of the highlighted text with a copy of the
// style of the capture that covers it. A text span shows highlights through
// style runs: `span_style_runs_from_syntax_highlights` fills the gaps between
// them with the span's base style.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "color/rgba.h"
#include "xstd/range.h"
#include "xstd/shared_string.h"
#include "zuda/font/font.h"
#include "zuda/style/span_style.h"
#include "zuda/style/text_style.h"

namespace syntax {

struct SyntaxHighlightStyle {
  // The capture name it was resolved for, e.g. "keyword.function"; shared,
  // since every highlight holds a copy.
  xstd::SharedString name;
  std::optional<color::Rgba> text_color;
  std::optional<color::Rgba> text_bg;
  std::optional<zuda::font::FontWeight> font_weight;  // no theme sets it
  std::optional<zuda::font::FontStyle> font_style;    // no theme sets it

  // The colours (as Hsla), weight and style; nothing else.
  zuda::style::TextStyleRefinement to_text_style_refinement() const;

  friend bool operator==(const SyntaxHighlightStyle&, const SyntaxHighlightStyle&) = default;
};

struct SyntaxHighlight {
  SyntaxHighlightStyle syntax_highlight_style;
  xstd::Range range;  // bytes, counted from the start of the range asked for

  friend bool operator==(const SyntaxHighlight&, const SyntaxHighlight&) = default;
};

// The highlights of a text that extends one whose highlights the caller
// holds (syntax/syntax_manager.h): the earlier highlights that end at or
// before `from` stand as they are, the others give way to `highlights`,
// which start at `from` or later, in text order, counted from the start of
// the text. `from` is where one of the earlier highlights ends, or 0.
// Not `complete`: the text's parse spent its budget, the highlights end with
// the last text parsed and the bytes after it are left unstyled; asking
// again for the same text goes on with the parse.
struct SyntaxHighlightsTail {
  std::size_t from = 0;
  std::vector<SyntaxHighlight> highlights;
  bool complete = true;

  friend bool operator==(const SyntaxHighlightsTail&, const SyntaxHighlightsTail&) = default;
};

// Style runs covering `text_len` bytes: each highlight refines `base`, the
// bytes between and after them keep it. The highlights are in text order and
// do not overlap.
std::vector<zuda::style::SpanStyleRun> span_style_runs_from_syntax_highlights(
    std::span<const SyntaxHighlight> highlights, const zuda::style::TextStyle& base, std::size_t text_len);

// The same for the bytes from `from` on, appended to `runs`, which cover the
// bytes before it; the highlights start at `from` or later. Runs made whole
// and runs made in two steps this way are the same when `from` is where a
// highlight ends (or 0).
void append_span_style_runs_from_syntax_highlights(std::vector<zuda::style::SpanStyleRun>& runs,
                                                   std::span<const SyntaxHighlight> highlights,
                                                   const zuda::style::TextStyle& base, std::size_t from,
                                                   std::size_t text_len);

}  // namespace syntax
