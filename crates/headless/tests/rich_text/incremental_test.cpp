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
