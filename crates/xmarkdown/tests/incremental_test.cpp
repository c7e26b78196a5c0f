/*
 * Tests IncrementalParser against full parses and against a few hand-made sequences of appends.
 * The broad tests leave the comparing to incremental_difference() and only choose texts, options
 * and cuts: spec examples one character at a time, and a generated corpus in random chunks. The
 * others drive a parser directly and look at which events are final, tentative or unchanged
 * between appends.
 */
#include <gtest/gtest.h>

#include <random>

#include "xmarkdown/incremental_parser.h"
#include "xmarkdown/testing/chat_corpus.h"
#include "xmarkdown/testing/incremental_check.h"
#include "xmarkdown/testing/print.h"
#include "xmarkdown/testing/spec_examples.h"

namespace xmarkdown {
namespace {

TEST(Incremental, SpecExamplesAppendedOneCharacterAtATimeFollowTheFullParse) {
  for (const Options options : {Options{}, Options::all()}) {
    for (const testing::SpecExample& example : testing::spec_examples()) {
      const auto difference =
          testing::incremental_difference(example.markdown, testing::every_boundary(example.markdown), options);
      if (difference) {
        ADD_FAILURE() << "example " << example.number << ": " << *difference;
        // Leaves only the loop over examples, so a failure under the default options does not keep
        // the run with all extensions from happening.
        break;
      }
    }
  }
}

// 200 seeded cuttings of the corpus, in four shards that run side by side
// (fewer under AddressSanitizer, which CI runs too).
#if defined(__SANITIZE_ADDRESS__)
constexpr int kCuttingsPerShard = 4;
#else
constexpr int kCuttingsPerShard = 50;
#endif

class IncrementalCuttings : public ::testing::TestWithParam<int> {};

// The parameter is the shard number and only feeds the seed, 80 to 83, so shards cut the same
// corpus differently and a failing cutting comes back on the next run.
TEST_P(IncrementalCuttings, ChatCorpusInRandomChunksFollowsTheFullParse) {
  const std::string corpus = testing::chat_corpus(7, 6000);
  std::mt19937 random(80 + static_cast<unsigned>(GetParam()));
  for (int cutting = 0; cutting < kCuttingsPerShard; ++cutting) {
    std::vector<std::size_t> cuts;
    for (std::size_t at = 0;;) {
      // Steps are 1 to 40 bytes, so cuts strictly ascend as incremental_difference() needs, and
      // they pay no heed to character boundaries.
      at += 1 + random() % 40;
      if (at >= corpus.size()) break;
      cuts.push_back(at);
    }
    if (const auto difference = testing::incremental_difference(corpus, cuts, Options::all())) {
      ADD_FAILURE() << "cutting " << cutting << ": " << *difference;
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, IncrementalCuttings, ::testing::Range(0, 4));

bool has_link(std::span<const Event> events) {
  return std::any_of(events.begin(), events.end(), [](const Event& event) {
    const auto* start = std::get_if<Start>(&event.body);
    return start && std::holds_alternative<Link>(start->tag);
  });
}

TEST(Incremental, ALateDefinitionTurnsAnEarlierReferenceIntoALink) {
  IncrementalParser parser(Options::all());
  parser.append("See [a].\n\nMore text.\n\n");
  EXPECT_FALSE(has_link(parser.events()));
  // The paragraph that looked "a" up cannot be final before the definition comes.
  EXPECT_TRUE(parser.final_events().empty());
  parser.append("[a]: /u\n");
  EXPECT_TRUE(has_link(parser.events()));
  parser.append("\nAfter.\n");
  EXPECT_TRUE(has_link(parser.final_events()));
}

TEST(Incremental, ClosedBlocksAreFinalAndTheOpenOneIsNot) {
  IncrementalParser parser(Options::all());
  parser.append("First paragraph.\n\n- one\n- tw");
  const std::span<const Event> finals = parser.final_events();
  // The three are the first paragraph's start, text and end. Its range ends at 17 because the 16
  // bytes of text are followed by a newline; the blank line is byte 17 and the list starts at 18.
  ASSERT_EQ(finals.size(), 3u);
  EXPECT_EQ(finals.back(), (Event{End{TagKind::Paragraph}, {0, 17}}));
  // The list is open: its start is not final, its range still grows.
  EXPECT_EQ(parser.tentative_events().front(), (Event{Start{List{}}, {18, 28}}));
}

TEST(Incremental, AnAppendKeepsTheOpenParagraphsSettledEventsUntilTheParagraphTurnsIntoAHeading) {
  IncrementalParser parser(Options::all());
  parser.append("One *two* thr");
  parser.append("ee four");
  // Its start, "One " and the emphasis stand; the text after it grew.
  EXPECT_EQ(parser.unchanged_events(), 5u);
  // "One *two*" takes 9 bytes and the text behind it 11, hence 9..20. Both appended pieces have to
  // come out as one text event.
  EXPECT_EQ(parser.events()[5], (Event{Text{CowStr::borrowed(" three four")}, {9, 20}}));
  parser.append("\n===");
  // The underline makes the paragraph a heading, so its very first event differs and nothing after
  // it can count as unchanged.
  EXPECT_EQ(parser.unchanged_events(), 0u);
}

}  // namespace
}  // namespace xmarkdown
