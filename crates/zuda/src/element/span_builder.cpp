/*
 * Collects pieces of text with their styles and turns them into one span. Text styles form a stack
 * in which an entry is merged with the one below it when pushed, so the top alone styles the next
 * piece. Each added piece records a run of its byte length, and the runs must cover the final text
 * in the same order. That text is either joined from the pieces or given whole, and the build
 * methods use the builder up.
 */
#include "zuda/element/span_builder.h"

#include <fmt/format.h>

#include "xlog/xlog.h"
#include "xstd/truncate.h"

namespace zuda::element {
namespace {

constexpr std::string_view kSpanBuilderLogTarget = "zuda::components::span::span_builder";

}  // namespace

style::SpanStyle span_style_from_refinement(const style::TextStyleRefinement& refinement) {
  return style::SpanStyle{.font_family = refinement.font_family,
                          .font_size = refinement.font_size,
                          .font_weight = refinement.font_weight,
                          .font_style = refinement.font_style,
                          .line_height = refinement.line_height,
                          .color = refinement.color,
                          .background_color = refinement.background_color,
                          .underline = refinement.underline,
                          .strikethrough = refinement.strikethrough,
                          .fade_out = std::nullopt};
}

SpanBuilder& SpanBuilder::add_text_style_(const style::TextStyleRefinement& style) {
  XLOG_DEBUG_T(kSpanBuilderLogTarget, "text_style={}", style);
  if (text_styles_.empty()) {
    text_styles_.push_back(style);
  } else {
    // Merging into a copy leaves the entry below intact, so a later pop brings the outer style
    // back unchanged.
    style::TextStyleRefinement refined = text_styles_.back();
    refined.refine(style);
    text_styles_.push_back(std::move(refined));
  }
  return *this;
}

SpanBuilder& SpanBuilder::remove_text_style_() {
  if (!text_styles_.empty()) text_styles_.pop_back();
  return *this;
}

SpanBuilder& SpanBuilder::add_text_(std::string_view text) {
  // Once a whole text is given, a piece only measures its run and its bytes are not stored again.
  if (!given_text_) text_ += text;
  appended_ += text.size();
  style::SpanStyleRun run{.span_style = std::nullopt, .len = text.size()};
  // Without a pushed style the run still counts its bytes: plain "ab" and then styled "cde" give
  // runs of 2 and 3.
  if (!text_styles_.empty()) run.span_style = span_style_from_refinement(text_styles_.back());
  XLOG_TRACE_T(kSpanBuilderLogTarget, "text={}, span_style_run={}", xstd::log_preview(text), run);
  span_style_runs_.push_back(std::move(run));
  return *this;
}

SpanBuilder& SpanBuilder::add_text_and_span_style_(std::string_view text, style::SpanStyle span_style) {
  if (!given_text_) text_ += text;
  appended_ += text.size();
  span_style_runs_.push_back(style::SpanStyleRun{.span_style = std::move(span_style), .len = text.size()});
  return *this;
}

SpanBuilder& SpanBuilder::add_span_link_(SpanLink link) {
  span_links_.push_back(std::move(link));
  return *this;
}

SpanBuilder& SpanBuilder::over_text_(xstd::SharedString text) {
  given_text_ = std::move(text);
  return *this;
}

Span SpanBuilder::build_span() && {
  // The given text wins over joined pieces, even those added before it was set.
  Span built = span(given_text_ ? std::move(*given_text_) : xstd::SharedString(std::move(text_)));
  built.set_span_style_runs_(std::move(span_style_runs_));
  return built;
}

std::optional<SpanAndLinks> SpanBuilder::build_span_and_span_links() && {
  // Counts the bytes of the added pieces, so a given text without pieces, or pieces that are all
  // empty, yields nullopt.
  if (appended_ == 0) {
    XLOG_TRACE_T(kSpanBuilderLogTarget, "no text");
    return std::nullopt;
  }
  std::vector<SpanLink> links = std::move(span_links_);
  return SpanAndLinks{std::move(*this).build_span(), std::move(links)};
}

}  // namespace zuda::element
