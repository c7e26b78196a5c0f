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
  const zuda::style::SpanStyle base_span_style = base.to_span_style();
  std::size_t cursor = 0;
  for (const SyntaxHighlight& highlight : highlights) {
    if (highlight.range.start > cursor) runs.push_back({base_span_style, highlight.range.start - cursor});
    zuda::style::TextStyle styled = base;
    styled.refine(highlight.syntax_highlight_style.to_text_style_refinement());
    runs.push_back({styled.to_span_style(), highlight.range.size()});
    cursor = highlight.range.end;
  }
  if (text_len > cursor) runs.push_back({base_span_style, text_len - cursor});
  return runs;
}

}  // namespace syntax
