/*
 * Lays syntax highlights over a base text style and produces consecutive styled runs. A cursor
 * moves from the start offset to the text length; gaps take the base style and each highlight the
 * base refined by its own. The run lengths add up to the distance covered only if the highlights
 * are sorted, don't overlap and stay between the two offsets.
 */
#include "syntax/syntax_highlight.h"

#include "color/hsla.h"

namespace syntax {

zuda::style::TextStyleRefinement SyntaxHighlightStyle::to_text_style_refinement() const {
  zuda::style::TextStyleRefinement refinement;
  if (text_color) refinement.color = color::Hsla::from(*text_color);
  if (text_bg) refinement.background_color = color::Hsla::from(*text_bg);
  refinement.font_weight = font_weight;
  refinement.font_style = font_style;
  return refinement;
}

std::vector<zuda::style::SpanStyleRun> span_style_runs_from_syntax_highlights(
    std::span<const SyntaxHighlight> highlights, const zuda::style::TextStyle& base, std::size_t text_len) {
  std::vector<zuda::style::SpanStyleRun> runs;
  append_span_style_runs_from_syntax_highlights(runs, highlights, base, 0, text_len);
  return runs;
}

void append_span_style_runs_from_syntax_highlights(std::vector<zuda::style::SpanStyleRun>& runs,
                                                   std::span<const SyntaxHighlight> highlights,
                                                   const zuda::style::TextStyle& base, std::size_t from,
                                                   std::size_t text_len) {
  // A theme has a few dozen looks and a long block many thousand
  // highlights: each look refines the base once.
  struct Look {
    const SyntaxHighlightStyle* style;
    zuda::style::SpanStyle span_style;
  };
  std::vector<Look> looks;
  const auto span_style_of = [&](const SyntaxHighlightStyle& style) -> const zuda::style::SpanStyle& {
    for (const Look& look : looks) {
      // These are the four fields to_text_style_refinement reads; a field added there must be
      // compared here too, or differing looks would share one span style.
      if (look.style->text_color == style.text_color && look.style->text_bg == style.text_bg &&
          look.style->font_weight == style.font_weight && look.style->font_style == style.font_style) {
        return look.span_style;
      }
    }
    zuda::style::TextStyle styled = base;
    styled.refine(style.to_text_style_refinement());
    // The reference lasts until the next look is added, as the vector may move; the loop below
    // uses it at once.
    return looks.emplace_back(&style, styled.to_span_style()).span_style;
  };

  runs.reserve(runs.size() + 2 * highlights.size() + 1);
  const zuda::style::SpanStyle base_span_style = base.to_span_style();
  std::size_t cursor = from;
  for (const SyntaxHighlight& highlight : highlights) {
    // With from 0, text_len 10 and one highlight over 2 to 5, the runs are 2 base, 3 styled and 5
    // base.
    if (highlight.range.start > cursor) runs.push_back({base_span_style, highlight.range.start - cursor});
    runs.push_back({span_style_of(highlight.syntax_highlight_style), highlight.range.size()});
    cursor = highlight.range.end;
  }
  if (text_len > cursor) runs.push_back({base_span_style, text_len - cursor});
}

}  // namespace syntax
