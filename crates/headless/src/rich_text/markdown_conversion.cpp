/*
 * Turns parser events, one at a time and in order, into markups that tie offsets in the source to
 * offsets in the rich text. convert() dispatches on the event: tags go to the tag conversions,
 * HTML goes to compute_html, and text goes through convert_text to plain_text, which splits a run
 * around the links found in it. The state carried between events is the rich offset, the open
 * link, the table counters and the HTML block being gathered. Some events append nothing and
 * instead change an earlier markup by its index, so the caller must pass the same list each time,
 * with its earlier entries in place.
 */
#include "markdown_conversion.h"

#include <algorithm>
#include <utility>

#include <fmt/core.h>

#include "html.h"
#include "xlog/xlog.h"
#include "xstd/truncate.h"
#include "xmarkdown/links.h"
#include "xmarkdown_tag.h"
#include "xstd/overloaded.h"

namespace headless::rich_text {

namespace {
constexpr std::string_view kMarkdownConversionLogTarget = "headless::rich_text::xmarkdown";
}  // namespace

void MarkdownConversion::convert(const xmarkdown::Event& event, std::string_view source,
                                 std::vector<RichTextMarkup>& markups) {
  XLOG_TRACE_T(kMarkdownConversionLogTarget, "event={}",
               xstd::truncate_text(xmarkdown::debug_form(event), xstd::kLogPreviewLimit));
  const xstd::Range range = event.range;
  // Reads the rich offset when called, so the cases below call it before they advance the offset.
  const auto here = [&] { return RichTextIx{range.start, state_.rich_offset}; };
  std::visit(
      xstd::Overloaded{
          [&](const xmarkdown::Start& start) {
            // Nothing is appended yet: the block's HTML may come in several events, and it has to
            // be parsed as one text.
            if (std::holds_alternative<xmarkdown::HtmlBlock>(start.tag)) {
              html_block_ = HtmlBlock{range.start, {}};
              return;
            }
            // The size passed here is the index the new markup will have if one is made, since it
            // is pushed right after.
            auto made = rich_text_markup_from_markdown_tag(start.tag, range.start, state_, markups.size());
            if (!made) return;
            // Has to be worked out before the move below empties `made`.
            const bool is_link = made->get_if<RichTextSpan>() && made->get_if<RichTextSpan>()->get_if<LinkTag>();
            markups.push_back(std::move(*made));
            if (is_link) {
              link_ = markups.size() - 1;
              link_has_text_ = false;
            }
          },
          [&](const xmarkdown::End& end) {
            if (end.kind == xmarkdown::TagKind::HtmlBlock) {
              // The range runs from the start kept at the block's opening to the end of this
              // event, so the markups span the whole block.
              if (html_block_) compute_html(html_block_->start, range.end, state_.rich_offset, html_block_->text, markups);
              html_block_.reset();
              return;
            }
            // From here on text is searched for links again, and later pieces no longer widen this
            // link's range.
            if (end.kind == xmarkdown::TagKind::Link) link_.reset();
            if (auto made = rich_text_markup_from_markdown_tag_end(end.kind, range, source, state_, markups)) {
              markups.push_back(std::move(*made));
            }
          },
          [&](const xmarkdown::Text&) { convert_text(event, source, markups); },
          [&](const xmarkdown::Code& code) { this->code(code, markups); },
          // A formula shows as written; it adds no rich bytes.
          [&](const xmarkdown::InlineMath&) { math(range, false, markups); },
          [&](const xmarkdown::DisplayMath&) { math(range, true, markups); },
          [&](const xmarkdown::Html& html) {
            // Inside a block the text is only gathered; outside one, the event is converted at
            // once over its own range.
            if (html_block_) {
              html_block_->text += html.text.view();
            } else {
              compute_html(range.start, range.end, state_.rich_offset, html.text, markups);
            }
          },
          [&](const xmarkdown::InlineHtml& html) {
            compute_html(range.start, range.end, state_.rich_offset, html.text, markups);
          },
          [&](const xmarkdown::FootnoteReference&) { markups.emplace_back(RichTextMarkup::FootnoteReference{}); },
          [&](const xmarkdown::SoftBreak&) {
            // The break sits at the offset before its own byte: at r = 8 it is recorded at 8 and
            // what follows starts at 9.
            markups.emplace_back(RichTextMarkup::SoftBreak{here()});
            ++state_.rich_offset;
          },
          [&](const xmarkdown::HardBreak&) {
            markups.emplace_back(RichTextMarkup::HardBreak{here()});
            ++state_.rich_offset;
          },
          [&](const xmarkdown::Rule&) {
            // Empty in rich text; its byte follows it.
            const RichTextIx end{block_end(source, range.end), state_.rich_offset};
            markups.emplace_back(RichTextMarkup::Rule{{here(), end}});
            ++state_.rich_offset;
          },
          [&](const xmarkdown::TaskListMarker& marker) {
            markups.emplace_back(RichTextMarkup::TaskListMarker{marker.checked});
          },
      },
      event.body);
}

std::optional<MarkdownConversion::TextCut> MarkdownConversion::convert_text(const xmarkdown::Event& event,
                                                                           std::string_view source,
                                                                           std::vector<RichTextMarkup>& markups,
                                                                           const std::optional<TextCut>& from) {
  const std::string_view shown = std::get<xmarkdown::Text>(event.body).text.view();
  const std::size_t start = event.range.start;
  const std::size_t end = event.range.end;
  XLOG_TRACE_T(kMarkdownConversionLogTarget, "event text={}, text length={}", xstd::log_preview(shown), shown.size());

  // An image or code block takes the text only while its tag is the last markup. With a cut the
  // check is skipped, since cuts are made in plain runs only.
  auto* tag = from || markups.empty() ? nullptr : markups.back().get_if<RichTextTag>();
  if (tag) {
    // The description of an image just opened: its alt text, as it reads.
    if (auto* image = tag->get_if<ImageTag>()) {
      // Several text events may make up one description, so each is added to what is there: "a"
      // then "b" gives "ab". The rich offset does not move.
      image->alt_text = xstd::SharedString(image->alt_text ? fmt::format("{}{}", *image->alt_text, shown)
                                                           : std::string(shown));
      return std::nullopt;
    }
    // A line of the code block just opened.
    if (auto* code = tag->get_if<CodeBlockTag>()) {
      const std::size_t r = state_.rich_offset;
      // A line at 20..26 with r = 7 becomes the piece (20, 7) to (26, 13), and the rich offset
      // goes on from 13.
      code->add_piece_({{start, r}, {end, r + (end - start)}});
      state_.rich_offset += end - start;
      return std::nullopt;
    }
  }
  return plain_text(event.range, source, markups, from);
}

// Emits the run as alternating plain text and links, and returns the cut from which a longer
// version of the run can go on. The rich offset must be the one at the run's start even when
// `from` is given, because the offsets below are counted from there.
MarkdownConversion::TextCut MarkdownConversion::plain_text(xstd::Range range, std::string_view source,
                                                            std::vector<RichTextMarkup>& markups,
                                                            const std::optional<TextCut>& from) {
  const std::size_t start = range.start;
  const std::size_t end = range.end;
  const std::size_t r = state_.rich_offset;
  link_piece({start, end}, markups);
  // A run shows its source, so offsets in it move as in the source.
  const auto rich = [&](std::size_t tag_ix) { return RichTextIx{tag_ix, r + (tag_ix - start)}; };
  // Before a cut the run is converted already, up to its plain text from `at`.
  const std::size_t scan_from = from ? from->at : start;
  // The search goes on at the cut, but the plain text not yet closed may begin earlier. Take a run
  // at 0..21 with a link found at 4..14 and its last space at 18: the cut is at 19, the plain text
  // starts at 14 and 4 markups come before it. The next pass searches from 19 and emits text from
  // 14.
  std::size_t at = from ? from->plain_start : start;
  TextCut cut{start, scan_from, at, markups.size()};
  const std::string_view scanned = source.substr(scan_from, end - scan_from);
  // Searches backwards for the last byte up to 0x20. The cast matters where char is signed: bytes
  // of multi-byte UTF-8 characters would be negative there and pass as white space.
  const auto after_space = std::find_if(scanned.rbegin(), scanned.rend(),
                                        [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
  // Gives the place just after that byte. With none found the difference is 0, and the cut stays
  // where the search began.
  cut.at = scan_from + static_cast<std::size_t>(scanned.rend() - after_space);
  // The text of a link is a link already: only plain text is searched.
  const auto found_links = link_ ? std::vector<xmarkdown::FoundLink>() : xmarkdown::find_links(scanned);
  for (const xmarkdown::FoundLink& found : found_links) {
    // Found ranges count from the start of the searched part, so its offset is added to get places
    // in the source.
    const std::size_t link_start = scan_from + found.range.start;
    const std::size_t link_end = scan_from + found.range.end;
    XLOG_DEBUG_T(kMarkdownConversionLogTarget, "link_utf8_range={}..{}", link_start, link_end);
    // A link right at the start, or right after another, gets no empty text run before it.
    if (link_start > at) {
      XLOG_DEBUG_T(kMarkdownConversionLogTarget, "previous text, rich_text_range={:?}",
                   RichTextIx::new_range(rich(at), rich(link_start)));
      markups.emplace_back(RichTextMarkup::Text{{rich(at), rich(link_start)}});
    }
    XLOG_DEBUG_T(kMarkdownConversionLogTarget, "link, rich_text_ix={:?}", rich(link_start));
    // The id comes from the link's offset in the source, so converting the same run again gives
    // the link the same id.
    markups.emplace_back(RichTextSpan(
        LinkTag{zuda::element::ElementId(link_start), xstd::SharedString(source.substr(link_start, link_end - link_start)),
                std::nullopt, {link_start, link_end}, rich(link_start)}));
    XLOG_DEBUG_T(kMarkdownConversionLogTarget, "text, rich_text_range={:?}",
                 RichTextIx::new_range(rich(link_start), rich(link_end)));
    markups.emplace_back(RichTextMarkup::Text{{rich(link_start), rich(link_end)}});
    markups.emplace_back(RichTextSpanEnd(RichTextSpanEnd::Link{rich(link_end)}));
    at = link_end;
    // Only a link that ends by the cut is settled. One at the tail may still grow with the next
    // chunk, so the cut keeps pointing before it and it is made anew.
    if (link_end <= cut.at) {
      cut.plain_start = at;
      cut.markups = markups.size();
    }
  }
  if (at < end) {
    XLOG_DEBUG_T(kMarkdownConversionLogTarget, "next rich_text_range={:?}", RichTextIx::new_range(rich(at), rich(end)));
    markups.emplace_back(RichTextMarkup::Text{{rich(at), rich(end)}});
  }
  // Advances by the whole run, not just by the part after the cut, because the state stood before
  // the run.
  state_.rich_offset += end - start;
  return cut;
}

// Backticks take no rich bytes. Content at 11..13 with r = 5 gives (11, 5) to (13, 7), and the
// offset becomes 7.
void MarkdownConversion::code(const xmarkdown::Code& code, std::vector<RichTextMarkup>& markups) {
  // The content inside the backticks, as the source writes it.
  const xstd::Range content = code.content;
  const std::size_t r = state_.rich_offset;
  markups.emplace_back(
      RichTextSpan(RichTextSpan::Code{{{content.start, r}, {content.end, r + content.size()}}}));
  state_.rich_offset += content.size();
  link_piece(content, markups);
}

void MarkdownConversion::math(xstd::Range range, bool display, std::vector<RichTextMarkup>& markups) {
  // Both ends share one rich offset, so the formula is an empty range in the rich text while its
  // source range is kept.
  const std::size_t r = state_.rich_offset;
  markups.emplace_back(RichTextMarkup::Math{{{range.start, r}, {range.end, r}}, display});
}

// Sets the open link's source range from its visible pieces; outside a link it does nothing. Text
// at 1..4 followed by code content at 5..6 gives 1..4, then 1..6.
void MarkdownConversion::link_piece(xstd::Range utf8_range, std::vector<RichTextMarkup>& markups) {
  if (!link_) return;
  XLOG_DEBUG_T(kMarkdownConversionLogTarget, "link link_markup_ix={}", *link_);
  if (*link_ >= markups.size()) return;
  auto* span = markups[*link_].get_if<RichTextSpan>();
  auto* link = span ? span->get_if<LinkTag>() : nullptr;
  if (!link) return;
  // The first piece replaces the range the tag was made with; later ones move only its end.
  if (link_has_text_) {
    link->utf8_range.end = utf8_range.end;
  } else {
    link->utf8_range = utf8_range;
    link_has_text_ = true;
  }
}

// Whoever rewinds the list must save these entries, since cutting it to length does not undo
// changes made in place. A link just opened is listed twice, as the link and as the last markup;
// both copies are equal, so putting them back in turn does no harm.
std::vector<std::size_t> MarkdownConversion::changeable_markups(std::size_t markup_count) const {
  std::vector<std::size_t> changeable;
  for (const std::optional<std::size_t> ix : {link_, state_.table.markup_ix}) {
    if (ix && *ix < markup_count) changeable.push_back(*ix);
  }
  if (markup_count > 0) changeable.push_back(markup_count - 1);
  return changeable;
}

}  // namespace headless::rich_text
