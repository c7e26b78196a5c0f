#include <gtest/gtest.h>

#include <random>

#include "xmarkdown/incremental_parser.h"
#include "xmarkdown/parser.h"
#include "xmarkdown/testing/chat_corpus.h"
#include "xmarkdown/testing/print.h"
#include "xmarkdown/testing/spec_examples.h"

namespace xmarkdown {
namespace {

std::string describe(std::span<const Event> events) {
  std::string out;
  for (const Event& event : events) out += "  " + debug_form(event) + "\n";
  return out;
}

// Appends `text` cut at `cuts` (ascending offsets) and checks after every
// append that the events are the full parse's and that no final event ever
// changes (compared in their debug form: the views of events taken before
// an append are not to be read after it). Returns false at the first
// difference, having reported it.
bool follows_full_parse(std::string_view text, const std::vector<std::size_t>& cuts, const Options& options,
                        std::string_view name) {
  IncrementalParser parser(options);
  std::vector<std::string> finals;
  std::size_t at = 0;
  for (std::size_t i = 0; i <= cuts.size(); ++i) {
    const std::size_t end = i < cuts.size() ? cuts[i] : text.size();
    parser.append(text.substr(at, end - at));
    at = end;
    const std::vector<Event> expected = parse(text.substr(0, end), options);
    const std::span<const Event> events = parser.events();
    if (!std::equal(events.begin(), events.end(), expected.begin(), expected.end())) {
      ADD_FAILURE() << name << ": after appending up to " << end << " of " << text.size() << " bytes:\n"
                    << text.substr(0, end) << "\n-- expected:\n"
                    << describe(expected) << "-- got:\n"
                    << describe(events);
      return false;
    }
    const std::span<const Event> now_final = parser.final_events();
    const bool kept = now_final.size() >= finals.size() &&
                      std::equal(finals.begin(), finals.end(), now_final.begin(),
                                 [](const std::string& before, const Event& now) { return before == debug_form(now); });
    if (!kept) {
      std::string before;
      for (const std::string& event : finals) before += "  " + event + "\n";
      ADD_FAILURE() << name << ": a final event changed after appending up to " << end << ":\n"
                    << text.substr(0, end) << "\n-- final before:\n"
                    << before << "-- final now:\n"
                    << describe(now_final);
      return false;
    }
    for (std::size_t i = finals.size(); i < now_final.size(); ++i) finals.push_back(debug_form(now_final[i]));
  }
  return true;
}

// Every character boundary of the text.
std::vector<std::size_t> every_boundary(std::string_view text) {
  std::vector<std::size_t> cuts;
  for (std::size_t i = 1; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) cuts.push_back(i);
  return cuts;
}

TEST(Incremental, SpecExamplesAppendedOneCharacterAtATimeFollowTheFullParse) {
  for (const Options options : {Options{}, Options::all()}) {
    for (const testing::SpecExample& example : testing::spec_examples()) {
      if (!follows_full_parse(example.markdown, every_boundary(example.markdown), options,
                              "example " + std::to_string(example.number)))
        break;
    }
  }
}

// 200 seeded cuttings of the corpus, in four shards that run side by side.
class IncrementalCuttings : public ::testing::TestWithParam<int> {};

TEST_P(IncrementalCuttings, ChatCorpusInRandomChunksFollowsTheFullParse) {
  const std::string corpus = testing::chat_corpus(7, 6000);
  std::mt19937 random(80 + static_cast<unsigned>(GetParam()));
  for (int cutting = 0; cutting < 50; ++cutting) {
    std::vector<std::size_t> cuts;
    for (std::size_t at = 0;;) {
      at += 1 + random() % 40;
      if (at >= corpus.size()) break;
      cuts.push_back(at);
    }
    if (!follows_full_parse(corpus, cuts, Options::all(), "cutting " + std::to_string(cutting))) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, IncrementalCuttings, ::testing::Range(0, 4));

TEST(Incremental, ALateDefinitionTurnsAnEarlierReferenceIntoALink) {
  IncrementalParser parser(Options::all());
  parser.append("See [a].\n\nMore text.\n\n");
  const auto is_link = [](const Event& event) {
    const auto* start = std::get_if<Start>(&event.body);
    return start && std::holds_alternative<Link>(start->tag);
  };
  EXPECT_FALSE(std::any_of(parser.events().begin(), parser.events().end(), is_link));
  // The paragraph that looked "a" up cannot be final before the definition comes.
  EXPECT_TRUE(parser.final_events().empty());
  parser.append("[a]: /u\n");
  ASSERT_TRUE(std::any_of(parser.events().begin(), parser.events().end(), is_link));
  parser.append("\nAfter.\n");
  EXPECT_TRUE(std::any_of(parser.final_events().begin(), parser.final_events().end(), is_link));
}

TEST(Incremental, ClosedBlocksAreFinalAndTheOpenOneIsNot) {
  IncrementalParser parser(Options::all());
  parser.append("First paragraph.\n\n- one\n- tw");
  const std::span<const Event> finals = parser.final_events();
  ASSERT_EQ(finals.size(), 3u) << describe(parser.events());
  EXPECT_EQ(finals.back(), (Event{End{TagKind::Paragraph}, {0, 17}}));
  // The list is open: its start is not final, its range still grows.
  EXPECT_EQ(parser.tentative_events().front(), (Event{Start{List{}}, {18, 28}}));
}

}  // namespace
}  // namespace xmarkdown
