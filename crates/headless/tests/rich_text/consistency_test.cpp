// Rules every converted document keeps, over the fixtures and the chat
// corpus: positions never go back, runs show exactly their source, tag-text
// positions fall on character boundaries, and the index lists keep every
// displayed piece but the placeholders of HTML text.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "headless/rich_text/markdown.h"
#include "support.h"
#include "xmarkdown/testing/chat_corpus.h"

namespace headless::rich_text::tests {
namespace {

bool on_boundary(std::string_view text, std::size_t ix) {
  return ix == text.size() || (ix < text.size() && (static_cast<unsigned char>(text[ix]) & 0xC0) != 0x80);
}

// A description of the first rule `markdown`'s markups break, or empty.
std::string first_broken_rule(std::string_view markdown) {
  const auto markups = rich_text_markups_from_markdown(markdown);
  RichTextIx last;
  std::vector<RichTextRange> pieces;
  for (std::size_t i = 0; i < markups.size(); ++i) {
    const RichTextMarkup& markup = markups[i];
    const std::string where = fmt::format("markup {} {:?}", i, markup);
    if (is_html_text_placeholder(markup) && i > 0) continue;
    for (const RichTextIx& ix : positions_of(markup)) {
      if (ix.rich_text_utf8_ix < last.rich_text_utf8_ix) return where + ": the rich offset goes back";
      if (ix.tag_text_utf8_ix > markdown.size() || !on_boundary(markdown, ix.tag_text_utf8_ix)) {
        return where + ": a tag-text offset off a character boundary";
      }
      last.rich_text_utf8_ix = ix.rich_text_utf8_ix;
    }
    if (const auto* text = markup.get_if<RichTextMarkup::Text>()) {
      const RichTextRange& range = text->rich_text_range;
      if (range.end.rich_text_utf8_ix - range.start.rich_text_utf8_ix !=
          range.end.tag_text_utf8_ix - range.start.tag_text_utf8_ix) {
        return where + ": the run's rich length is not the length of what it shows";
      }
      pieces.push_back(range);
    }
  }
  // The displayed pieces the index keeps: every run but the placeholders.
  std::vector<RichTextRange> kept_runs;
  const auto ranges = text_rich_text_ranges(markups);
  for (std::size_t i = 1; i < ranges.size(); ++i) {
    if (ranges[i].start.rich_text_utf8_ix < ranges[i - 1].end.rich_text_utf8_ix ||
        ranges[i].start.tag_text_utf8_ix < ranges[i - 1].end.tag_text_utf8_ix) {
      return fmt::format("text range {} goes back", i);
    }
  }
  for (const RichTextRange& piece : pieces) {
    if (piece.start != RichTextIx{} || piece.end != RichTextIx{}) kept_runs.push_back(piece);
  }
  for (const RichTextRange& run : kept_runs) {
    if (std::find(ranges.begin(), ranges.end(), run) == ranges.end()) {
      return fmt::format("the run {:?} is not in the index", run);
    }
  }
  return {};
}

TEST(Consistency, EveryFixtureKeepsTheRules) {
  for (const std::string_view fixture : rich_text_fixtures()) {
    EXPECT_EQ(first_broken_rule(fixture), "") << fixture;
  }
}

TEST(Consistency, TheChatCorpusKeepsTheRules) {
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    const std::string corpus = xmarkdown::testing::chat_corpus(seed, 16 * 1024);
    EXPECT_EQ(first_broken_rule(corpus), "") << "seed " << seed;
  }
}

}  // namespace
}  // namespace headless::rich_text::tests
