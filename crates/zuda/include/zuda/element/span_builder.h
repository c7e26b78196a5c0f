#pragma once

// SpanBuilder: assembles one span from pieces, the way a rich-text renderer
// walks its markup: push a text style when a styled stretch opens, append
// its pieces, pop it when it closes, note links as they come, build once.
//
//   SpanBuilder builder;
//   builder.add_text_style_(bold).add_text_("Hello, ").remove_text_style_()
//          .add_text_("world");
//   auto built = std::move(builder).build_span_and_span_links();
//
// Each append is one run (runs are never merged; an empty piece is a run of
// length 0), styled by the top of the stack: a pushed style refines the one
// beneath it, so nested styles add up. Only the fields a span style has
// reach the run; white space, alignment, overflow and clamping do not.
// Links are kept as given, in order; the span neither stores nor paints
// them, and the caller hit-tests them through the span's layout.
//
// A caller that still holds the text an earlier build made from the same
// pieces hands it in first (over_text_): the pieces then only make their
// runs, and the span shares that text instead of a copy of them, so an
// unchanged paragraph costs no copy and no comparison however long it is.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xstd/range.h"
#include "xstd/shared_string.h"
#include "zuda/element/span.h"
#include "zuda/style/span_style.h"
#include "zuda/style/text_style.h"

namespace zuda::element {

// A link over the bytes `utf8_range` of a span's text.
struct SpanLink {
  xstd::SharedString url;
  xstd::Range utf8_range;

  friend bool operator==(const SpanLink&, const SpanLink&) = default;
};

// The span a builder made and the links noted while building it.
struct SpanAndLinks {
  Span span;
  std::vector<SpanLink> span_links;
};

class SpanBuilder {
 public:
  // Pushes `style` refined onto the current top (or alone on an empty stack).
  SpanBuilder& add_text_style_(const style::TextStyleRefinement& style);
  // Pops the top style; nothing on an empty stack.
  SpanBuilder& remove_text_style_();
  // Appends `text` as one run in the top style (no style on an empty stack).
  SpanBuilder& add_text_(std::string_view text);
  // Appends `text` as one run in exactly `span_style`; the stack is not consulted.
  SpanBuilder& add_text_and_span_style_(std::string_view text, style::SpanStyle span_style);
  SpanBuilder add_text_and_span_style(std::string_view text, style::SpanStyle span_style) && {
    add_text_and_span_style_(text, std::move(span_style));
    return std::move(*this);
  }
  SpanBuilder& add_span_link_(SpanLink link);
  // From now on the pieces appended are those of `text`, which the span
  // shares: their bytes are not copied. Set before the first piece.
  SpanBuilder& over_text_(xstd::SharedString text);
  // Whether the pieces appended over a text handed in add up to its length
  // (true when none was handed in). A span built otherwise still shows that
  // text, its runs cut or stretched to fit.
  bool pieces_fit_text() const { return !given_text_ || appended_ == given_text_->size(); }

  // The text appended so far; empty over a text handed in.
  const std::string& text() const { return text_; }
  const std::vector<style::SpanStyleRun>& span_style_runs() const { return span_style_runs_; }

  // The span over the text, its runs set; the styles and links are dropped.
  Span build_span() &&;
  // The span and the links, or none when no byte was appended.
  std::optional<SpanAndLinks> build_span_and_span_links() &&;

 private:
  std::string text_;
  std::optional<xstd::SharedString> given_text_;
  std::size_t appended_ = 0;  // bytes of the pieces appended
  std::vector<style::SpanStyleRun> span_style_runs_;
  std::vector<style::TextStyleRefinement> text_styles_;
  std::vector<SpanLink> span_links_;
};

inline SpanBuilder span_builder() { return {}; }

// The fields of `refinement` a run's span style carries; no fade.
style::SpanStyle span_style_from_refinement(const style::TextStyleRefinement& refinement);

}  // namespace zuda::element
