// What a text nests and what its tables make up never cost more than the
// text: containers nest at most kMaxContainerDepth deep (the markers past
// that are text of the innermost block), and a short table row is made up
// with at most one empty cell per byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xmarkdown/parser.h"
#include "xmarkdown/testing/event_checks.h"
#include "xmarkdown/testing/incremental_check.h"

namespace xmarkdown {
namespace {

std::string times_over(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

struct Nesting {
  std::size_t containers = 0;  // opened
  std::size_t deepest = 0;     // open at once
  std::vector<std::string> texts;
  std::size_t events = 0;
};

bool is_container(TagKind kind) {
  switch (kind) {
    case TagKind::BlockQuote:
    case TagKind::List:
    case TagKind::Item:
    case TagKind::FootnoteDefinition:
    case TagKind::DefinitionList:
    case TagKind::DefinitionListDefinition: return true;
    default: return false;
  }
}

Nesting nesting_of(std::string_view markdown) {
  const std::vector<Event> events = parse(markdown, Options::all());
  Nesting nesting;
  nesting.events = events.size();
  std::size_t open = 0;
  for (const Event& event : events) {
    const auto* start = std::get_if<Start>(&event.body);
    const auto* end = std::get_if<End>(&event.body);
    if (start != nullptr && is_container(kind_of(start->tag))) {
      ++nesting.containers;
      nesting.deepest = std::max(nesting.deepest, ++open);
    }
    if (end != nullptr && is_container(end->kind)) --open;
    if (const auto* text = std::get_if<Text>(&event.body)) nesting.texts.emplace_back(text->text.view());
  }
  return nesting;
}

TEST(Nesting, MarkersPastTheDeepestContainerAreTextOfTheInnermostBlock) {
  const std::size_t deepest = kMaxContainerDepth;
  const struct {
    std::string_view name;
    std::string markdown;
    std::size_t containers;
    std::vector<std::string> texts;
  } cases[] = {
      {"as deep as it goes: every quote opens", times_over(">", deepest) + " a", deepest, {"a"}},
      {"100,000 quotes", times_over(">", 100'000) + " a", deepest, {times_over(">", 100'000 - deepest) + " a"}},
      {"100,000 lists: a list and its item are two", times_over("- ", 100'000) + "a", deepest,
       {times_over("- ", 100'000 - deepest / 2) + "a"}},
      // Ten quotes with a list each, and an eleventh quote: no room is left for a list and its item.
      {"quotes and lists", times_over("> - ", 1'000) + "a", deepest - 1, {"- " + times_over("> - ", 1'000 - 11) + "a"}},
      {"later lines of a deep quote go on as text",
       times_over(">", deepest + 2) + " a\n" + times_over(">", deepest + 2) + " b", deepest,
       {">> a", ">> b"}},
      {"a sibling item at the deepest level still opens",
       times_over("- ", deepest / 2) + "a\n" + std::string(deepest - 2, ' ') + "- b", deepest + 1, {"a", "b"}},
  };
  for (const auto& c : cases) {
    const Nesting nesting = nesting_of(c.markdown);
    EXPECT_EQ(nesting.containers, c.containers) << c.name;
    EXPECT_LE(nesting.deepest, deepest) << c.name;
    EXPECT_EQ(nesting.texts, c.texts) << c.name;
    EXPECT_LT(nesting.events, 4 * deepest + 10) << c.name;
    EXPECT_TRUE(testing::check_events(c.markdown, parse(c.markdown, Options::all())).empty()) << c.name;
  }
}

TEST(Nesting, ADeepTextAppendedInPiecesFollowsTheFullParse) {
  const std::string markdown = times_over(">", 200) + " a\n" + times_over("- ", 100) + "b\n" +
                               times_over("> - ", 50) + "c\n";
  std::vector<std::size_t> cuts;
  for (std::size_t at = 7; at < markdown.size(); at += 13) cuts.push_back(at);
  EXPECT_EQ(testing::incremental_difference(markdown, cuts, Options::all()), std::nullopt);
}

TEST(TableRows, AShortRowIsMadeUpWithAtMostOneEmptyCellPerByte) {
  const auto cells_per_row = [](std::string_view markdown) {
    std::vector<std::size_t> rows;
    for (const Event& event : parse(markdown, Options::all())) {
      const auto* start = std::get_if<Start>(&event.body);
      if (start != nullptr && kind_of(start->tag) == TagKind::TableRow) rows.push_back(0);
      if (start != nullptr && kind_of(start->tag) == TagKind::TableCell && !rows.empty()) ++rows.back();
    }
    return rows;
  };
  // A total row in a wide table is made up whole; a row of one byte under
  // ten columns gets one more cell.
  EXPECT_EQ(cells_per_row("|a|b|c|d|e|f|g|h|i|j|\n|-|-|-|-|-|-|-|-|-|-|\n| Total |\nx\n"),
            (std::vector<std::size_t>{10, 2}));

  // Thousands of columns over thousands of one-byte rows: a cell or two a row.
  const std::size_t columns = 3'000;
  const std::string wide =
      times_over("|a", columns) + "|\n" + times_over("|-", columns) + "|\n" + times_over("x\n", 3'000);
  EXPECT_LT(parse(wide, Options::all()).size(), 4 * wide.size());
}

}  // namespace
}  // namespace xmarkdown
