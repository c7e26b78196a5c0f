#pragma once

// MarkdownConversion: the parser's events (xmarkdown/event.h) turned into
// markups one at a time. Its state (the rich offset, the list level, the
// table counters, the open link and the HTML block being read) is a plain
// value: the incremental converter keeps a copy of it as it stood after the
// last final event and converts only what came after (markdown.h).
//
// What each event makes:
//   Start, End        xmarkdown_tag.h
//   Text              the alt text of an image just opened; else a piece of
//                     the code block just opened; else a text run, split
//                     where the link finder finds a URL or an e-mail address
//                     in its source (Text, Span Link, Text, SpanEnd Link, Text),
//                     unless it is a link's text already
//   Code              Span Code over its content
//   Html              gathered until its block ends, then html.h over the
//                     block's text; InlineHtml through html.h at once
//   math              nothing
//   breaks, rules, footnote references and task markers: their markup
//
// A link's `utf8_range` starts at its first text or code piece and grows to
// take in each later one until the link ends.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "headless/rich_text/rich_text_markup.h"
#include "xmarkdown/event.h"

namespace headless::rich_text {

// The counters of the table being read.
struct TableState {
  std::optional<std::size_t> markup_ix;  // its Tag Table in the markups
  std::optional<std::size_t> head_ix;
  std::optional<std::size_t> row_ix;
  std::optional<std::size_t> column_ix;
};

// The tag-text offset of a block's end: its last byte when that is a line
// ending, else its end (a block at the end of the text has none).
inline std::size_t block_end(std::string_view source, std::size_t end) {
  if (end > 0 && end <= source.size() && (source[end - 1] == '\n' || source[end - 1] == '\r')) return end - 1;
  return end;
}

// What the start and end conversions read and update.
struct MarkdownState {
  std::size_t rich_offset = 0;
  std::size_t list_level = 0;
  TableState table;
  // The metadata block's style, for its end.
  MetadataBlockStyle metadata_style = MetadataBlockStyle::YamlStyle;
};

class MarkdownConversion {
 public:
  // A place in a plain text run from which its conversion can go on when
  // the same run comes back longer, as the open paragraph's last run does
  // from one append to the next. It lies right after white space, which no
  // link the link finder finds crosses, so what came before it stands.
  struct TextCut {
    std::size_t start = 0;        // the run's start in the source
    std::size_t at = 0;           // the cut
    std::size_t plain_start = 0;  // the start of the plain text that reaches the cut
    std::size_t markups = 0;      // how many markups there were before that plain text's

    // Whether `event` is the run this cut was made in, as long as then or longer.
    bool continues(const xmarkdown::Event& event) const {
      return std::holds_alternative<xmarkdown::Text>(event.body) && event.range.start == start && event.range.end >= at;
    }
  };

  // Converts one event of `source`, the whole text parsed so far, appending
  // to `markups` (which holds what the earlier events made).
  void convert(const xmarkdown::Event& event, std::string_view source, std::vector<RichTextMarkup>& markups);

  // Converts a text event as convert() does and, when it is a plain run
  // (not an image's alt text nor a code block's line), returns its last cut.
  // With `from`, a cut made in a shorter version of the same run: the
  // conversion is as it stood before the run, and `markups` ends at
  // `from->markups`.
  std::optional<TextCut> convert_text(const xmarkdown::Event& event, std::string_view source,
                                      std::vector<RichTextMarkup>& markups,
                                      const std::optional<TextCut>& from = std::nullopt);

  // The markups a later event may still change: the open link's span, the
  // open table's tag and the last markup (an image's alt text, a code
  // block's pieces). Some may repeat; all are below `markup_count`.
  std::vector<std::size_t> changeable_markups(std::size_t markup_count) const;

  std::size_t rich_offset() const { return state_.rich_offset; }

 private:
  // A plain text run, from `from` on when given.
  TextCut plain_text(xstd::Range range, std::string_view source, std::vector<RichTextMarkup>& markups,
                     const std::optional<TextCut>& from);
  void code(const xmarkdown::Code& code, std::vector<RichTextMarkup>& markups);
  void math(xstd::Range range, bool display, std::vector<RichTextMarkup>& markups);
  void html(const xmarkdown::Event& event, std::string_view html, std::vector<RichTextMarkup>& markups);
  // A piece of the open link's visible text, at `utf8_range` of the tag text.
  void link_piece(xstd::Range utf8_range, std::vector<RichTextMarkup>& markups);

  struct HtmlBlock {
    std::size_t start = 0;
    std::string text;
  };

  MarkdownState state_;
  std::optional<std::size_t> link_;  // the open link's Span Link
  bool link_has_text_ = false;
  std::optional<HtmlBlock> html_block_;
};

}  // namespace headless::rich_text
