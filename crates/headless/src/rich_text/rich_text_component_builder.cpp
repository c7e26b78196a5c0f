/*
 * Gathers the text pieces, styles and links of a document into spans, and records for each span
 * taken where it sits in the rich text. Pieces go into one pending builder; take_span_() closes
 * it, adds a layout entry with its links, and leaves the collector empty for the next span. Code
 * blocks, kept blocks and placeholders add their entries directly, so calls have to follow
 * document order for the index to ascend. rich_text_layout() ends the collector's use by moving
 * the lists out. The detail helpers write logs and prepare formula and reference text.
 */
#include "headless/rich_text/rich_text_component_builder.h"

#include <algorithm>
#include <utility>

#include <fmt/core.h>
#include <fmt/ranges.h>

#include "xlog/fatal.h"
#include "xmarkdown/character_reference.h"
#include "xlog/xlog.h"
#include "xstd/truncate.h"

namespace headless::rich_text {

namespace {
constexpr std::string_view kRichTextComponentBuilderLogTarget =
    "headless::components::rich_text::rich_text_component_builder";
}

RichTextSpanCollector::RichTextSpanCollector(RichTextRangeList tag_text_rich_text_ranges,
                                             RichTextRangeList text_rich_text_ranges)
    : tag_text_rich_text_ranges_(std::move(tag_text_rich_text_ranges)),
      text_rich_text_ranges_(std::move(text_rich_text_ranges)) {}

// Keeps two running sizes, shown bytes and rich bytes, both counted from the span's start. With
// pieces at rich 10..15 and 17..19, each shown as it reads, the second has at = 7 against
// rich_size_ = 5, so a stretch {5, 0, 5, 2} records two rich bytes shown by nothing. A five-byte
// reference at 19..24 shown as one byte then adds {7, 1, 9, 5}.
void RichTextSpanCollector::add_span_text_(std::string_view text, RichTextRange range) {
  XLOG_TRACE_T(kRichTextComponentBuilderLogTarget, "text={}", xstd::log_preview(text));
  if (!pending_rich_text_range_) {
    pending_rich_text_range_ = RichTextRange{range.start, range.start};
    if (frame_ != nullptr) {
      // Reached only by a span's first piece, so the frame's kept text gets to the builder before
      // any piece is added.
      if (std::optional<xstd::SharedString> kept = frame_->kept_span_text()) span_builder_.over_text_(std::move(*kept));
    }
  }
  const std::size_t span_start = pending_rich_text_range_->start.rich_text_utf8_ix;
  const std::size_t rich_start = range.start.rich_text_utf8_ix;
  const std::size_t rich_size = range.end.rich_text_utf8_ix - rich_start;
  // Rich bytes the span skips (a block end inside it, shown by nothing) and
  // text shown other than as its rich bytes read (a decoded reference, a
  // formula) keep the span's offsets in step with the document's. The empty
  // runs of embedded HTML, at (0, 0), show nothing and move nothing.
  if (rich_start >= span_start) {
    const std::size_t at = rich_start - span_start;
    if (at > rich_size_) shown_stretches_.push_back({shown_size_, 0, rich_size_, at - rich_size_});
    if (text.size() != rich_size) shown_stretches_.push_back({shown_size_, text.size(), at, rich_size});
    shown_size_ += text.size();
    // The maximum keeps the extent from shrinking when a piece lies within bytes already counted.
    rich_size_ = std::max(rich_size_, at + rich_size);
  }
  pending_rich_text_range_->end = range.end;
  span_builder_.add_text_(text);
}

void RichTextSpanCollector::add_span_text_style_(const zuda::style::TextStyleRefinement& style) {
  span_builder_.add_text_style_(style);
}

void RichTextSpanCollector::remove_span_text_style_() { span_builder_.remove_text_style_(); }

void RichTextSpanCollector::add_span_link_(zuda::element::SpanLink link) {
  span_builder_.add_span_link_(std::move(link));
}

void RichTextSpanCollector::add_code_block_span_layout_(const CodeBlockTag& tag) {
  // The reference holds only until the vector grows again, so the frame is told at once.
  const RichTextSpanLayout& recorded = rich_text_span_layouts_.emplace_back(tag.span_layout, tag.text_rich_text_range());
  if (frame_ != nullptr) {
    frame_->note_range(tag.text_rich_text_range());
    frame_->note_index(recorded, {});
  }
}

// Appends the block's saved layouts and links as they are: no span is built and the frame is not
// told.
void RichTextSpanCollector::add_kept_block_(const RichTextBlocks::Block& block) {
  rich_text_span_layouts_.insert(rich_text_span_layouts_.end(), block.index.begin(), block.index.end());
  span_links_.insert(span_links_.end(), block.links.begin(), block.links.end());
}

void RichTextSpanCollector::add_placeholder_span_layout_(zuda::element::SpanLayout placeholder, RichTextRange range) {
  rich_text_span_layouts_.emplace_back(placeholder, range);
}

std::optional<zuda::element::Span> RichTextSpanCollector::take_span_() {
  // The pending range belongs to what was collected since the last flush,
  // shown or not: the empty run that stands for text inside embedded HTML
  // must not lend its (0, 0) start to the next span.
  const std::optional<RichTextRange> range = std::exchange(pending_rich_text_range_, std::nullopt);
  // All pending state is reset before the early return below, so a flush that yields no span still
  // leaves nothing behind for the next one.
  std::vector<ShownStretch> stretches = std::exchange(shown_stretches_, {});
  shown_size_ = 0;
  rich_size_ = 0;
  zuda::element::SpanBuilder builder = std::exchange(span_builder_, zuda::element::SpanBuilder());
  // Has to be read before the builder is moved from.
  const bool fits = builder.pieces_fit_text();
  std::optional<zuda::element::SpanAndLinks> built = std::move(builder).build_span_and_span_links();
  if (!built || !range) return std::nullopt;
  if (frame_ != nullptr) {
    // The frame may answer with another layout, so it is asked before the entry is recorded; the
    // index and the returned span then hold the same one.
    zuda::element::SpanLayout layout =
        frame_->span_layout(built->span.span_layout(), built->span.text(), *range, fits);
    built->span = std::move(built->span).set_span_layout(std::move(layout));
  }
  const RichTextSpanLayout& recorded =
      rich_text_span_layouts_.emplace_back(built->span.span_layout(), *range, std::move(stretches));
  XLOG_DEBUG_T(kRichTextComponentBuilderLogTarget, "rich_text_span_layout={:?}", recorded);
  // Noted before the loop below moves the links away.
  if (frame_ != nullptr) frame_->note_index(recorded, built->span_links);
  for (zuda::element::SpanLink& link : built->span_links) span_links_.push_back(std::move(link));
  return std::move(built->span);
}

RichTextLayout RichTextSpanCollector::rich_text_layout() && {
  return RichTextLayout(
      std::move(tag_text_rich_text_ranges_), std::move(text_rich_text_ranges_),
      std::make_shared<const std::vector<RichTextSpanLayout>>(std::move(rich_text_span_layouts_)),
      std::make_shared<const std::vector<zuda::element::SpanLink>>(std::move(span_links_)));
}

namespace detail {

void log_rich_text_markups(std::span<const RichTextMarkup> markups) {
  XLOG_TRACE_T(kRichTextComponentBuilderLogTarget, "rich_text_markups=[{}]",
               xstd::truncate_text(fmt::format("{}", fmt::join(markups, ", ")), xstd::kLogPreviewLimit));
}

// Strips the dollars only when both ends have them, else keeps the source whole. The result is a
// view into `source` and lives no longer than it.
std::string_view formula_text(std::string_view source, bool display) {
  const std::size_t dollars = display ? 2 : 1;
  // The length test keeps one run of dollars from serving as both ends: display source "$$$" has 3
  // bytes, under the 4 needed, and stays as it is, while "$$x$$" becomes "x".
  if (source.size() >= 2 * dollars && source.starts_with(std::string_view("$$", dollars)) &&
      source.ends_with(std::string_view("$$", dollars))) {
    source = source.substr(dollars, source.size() - 2 * dollars);
  }
  if (display) {
    constexpr std::string_view kSpace = " \t\r\n";
    const std::size_t first = source.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    source = source.substr(first, source.find_last_not_of(kSpace) + 1 - first);
  }
  return source;
}

std::optional<std::string> shown_reference(std::string_view source) {
  return xmarkdown::decoded_character_reference(source);
}

void warn_unbalanced_components(std::size_t count) {
  XLOG_WARN_T(kRichTextComponentBuilderLogTarget,
              "RichTextComponentBuilder should have exactly one component, found {}", count);
}

void stop_without_components() { xlog::fatal("rich text components should not be empty"); }

}  // namespace detail

}  // namespace headless::rich_text
