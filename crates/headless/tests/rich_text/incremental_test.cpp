#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "headless/rich_text/markdown.h"
#include "support.h"

namespace headless::rich_text::tests {
namespace {

// Appends `text` in pieces ending at `cuts` (ascending); after each append
// the converter's markups must be the full conversion of its text. Returns
// a description of the first difference, or empty.
std::string first_difference(std::string_view text, const std::vector<std::size_t>& cuts) {
  IncrementalConverter converter;
  std::size_t at = 0;
  for (const std::size_t cut : cuts) {
    converter.append(text.substr(at, cut - at));
    at = cut;
    const auto full = rich_text_markups_from_markdown(converter.text());
    const SharedRichTextMarkups shared = converter.markups();
    const std::vector<RichTextMarkup>& markups = *shared;
    for (std::size_t i = 0; i < std::max(full.size(), markups.size()); ++i) {
      if (i >= full.size() || i >= markups.size() || !(markups[i] == full[i])) {
        return fmt::format("after {:?}, markup {}: {} instead of {}", converter.text(), i,
                           i < markups.size() ? fmt::format("{:?}", markups[i]) : "nothing",
                           i < full.size() ? fmt::format("{:?}", full[i]) : "nothing");
      }
    }
  }
  return {};
}

std::vector<std::size_t> every_byte(std::string_view text) {
  std::vector<std::size_t> cuts;
  for (std::size_t i = 1; i <= text.size(); ++i) cuts.push_back(i);
  return cuts;
}

std::vector<std::size_t> random_cuts(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::size_t> cuts;
  for (std::size_t at = 0; at < size;) {
    at = std::min(size, at + std::uniform_int_distribution<std::size_t>(1, 40)(random));
    cuts.push_back(at);
  }
  return cuts;
}

TEST(IncrementalConverter, EachFixtureAppendedByteByByteEqualsTheFullConversion) {
  for (const std::string_view fixture : rich_text_fixtures()) {
    EXPECT_EQ(first_difference(fixture, every_byte(fixture)), "") << fixture;
  }
}

TEST(IncrementalConverter, TheChatCorpusInRandomChunksEqualsTheFullConversionAfterEveryAppend) {
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    const std::string text = headless::testing::rich_text_corpus(seed, 8 * 1024);
    EXPECT_EQ(first_difference(text, random_cuts(text.size(), seed)), "") << "seed " << seed;
  }
}

// `count` words of a long paragraph, with a line break now and then.
std::string words(std::size_t count) {
  static constexpr std::string_view kWords[] = {"the", "reply", "goes", "on", "with", "more", "text", "while", "it", "streams"};
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += i % 37 == 0 ? "\n" : " ";
    out += kWords[(i * 7 + i / 3) % std::size(kWords)];
  }
  return out;
}

TEST(IncrementalConverter, ALongOpenBlockThatLaterTextReinterpretsEqualsTheFullConversionAfterEveryByte) {
  // The open block's conversion goes on from where the last append left it;
  // each of these turns text that came long before into something else.
  const std::string many = words(120);
  const std::vector<std::pair<std::string_view, std::string>> cases = {
      {"emphasis opened early, closed late", "Intro *" + many + "* and after " + many},
      {"a link whose bracket closes late", "See [" + many + "](https://a.b/c) then " + many},
      {"an image whose alt text grows", "![" + many + "](i.png) " + many},
      {"a code span closing late, then one never closed", "Use `` " + many + " `` and ` " + many},
      {"inline HTML and an autolink closing late", "a <span title=\"" + many + "\"> b <https://a.b/" + many},
      {"bare URLs and addresses cut anywhere", many + " https://example.com/a/b.c?d=e, mail a.b@c.de " + many +
                                                   " www.x.y http://q"},
      {"a hard break after trailing spaces", many + "  \n" + many + "\\\n" + many},
      {"a setext underline turning a paragraph into a heading", many + "\n===\n" + many + "\n---\n\n" + many},
      {"a fence streamed line by line", "```rust\n" + many + "\nlet x = 1;\n```\n" + many + "\n\n~~~\n" + many},
      {"a definition that turns an earlier label into a link", "[a] " + many + "\n\n" + many + "\n\n[a]: /u\n" + many},
      {"a list that a late blank line makes loose", "- one " + many + "\n- two " + many + "\n\n- three " + many},
      {"a table that grows by rows", "| h | i |\n| - | - |\n| " + many + " | x |\n| y | " + many + " |\n" + many},
  };
  for (const auto& [name, text] : cases) EXPECT_EQ(first_difference(text, every_byte(text)), "") << name;
}

TEST(IncrementalConverter, MarkupsThatLaterTextCompletesAreRedoneEachTime) {
  // Each step appends to something a final markup of the earlier text is
  // still waiting for: a link's text, a table's rows, a code block's lines.
  const std::vector<std::string_view> steps = {"[a", " b](u) c\n\n", "| h |\n| - |\n| 1", " |\n| 2 |\n\n~~~\nx",
                                               "\ny\n~~~\n", "![alt", " text](i.png)"};
  std::string text;
  std::vector<std::size_t> cuts;
  for (const std::string_view step : steps) {
    text += step;
    cuts.push_back(text.size());
  }
  EXPECT_EQ(first_difference(text, cuts), "");
}

TEST(IncrementalConverter, AListHeldAcrossAnAppendKeepsWhatItShowed) {
  // Each step changes the list's end: the open paragraph's text, then a
  // finished paragraph and a new open one, then a link completed in it.
  const std::vector<std::string_view> steps = {"Some *te", "xt* here\n\n[a", " b](u) c"};
  IncrementalConverter converter;
  std::string text;
  for (const std::string_view step : steps) {
    const SharedRichTextMarkups held = converter.markups();
    const std::vector<RichTextMarkup> showed = *held;
    converter.append(step);
    text += step;
    EXPECT_EQ(*held, showed) << "held before appending " << step;
    EXPECT_EQ(*converter.markups(), rich_text_markups_from_markdown(text)) << text;
  }
}

}  // namespace
}  // namespace headless::rich_text::tests
