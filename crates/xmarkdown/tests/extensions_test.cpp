/*
 * Pins down what the parser makes of each extension through one table of small texts and their
 * exact events. Three tests walk that table: one compares the events as strings, one runs the
 * range rules over them, and one appends each text piece by piece and compares with full parses. A
 * last test goes the other way and parses extension syntax with default options, where no
 * extension event may appear. A new table entry is therefore picked up by the first three tests,
 * but not by the last.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "xmarkdown/parser.h"
#include "xmarkdown/testing/event_checks.h"
#include "xmarkdown/testing/incremental_check.h"

namespace xmarkdown {
namespace {

// One small text per extension (and the ranges rich text relies on), with
// every event it gives in its debug form.
struct Fixture {
  std::string_view name;
  std::string_view markdown;
  // Written as debug_form() prints them. Ranges are byte offsets into markdown with the end
  // exclusive, and they measure the source and not the text given: in "don't" the curly apostrophe
  // stands at 3..4, one source byte, though it takes three bytes itself.
  std::vector<std::string_view> events;
};

// Holds the table all fixture tests share, built on the first call. The views in it point at
// string literals, so they stay valid for the whole run; an entry made from a temporary string
// would dangle.
const std::vector<Fixture>& fixtures() {
  // Ranges are easiest to check by counting bytes. In "a \* b &amp; c" the backslash is byte 2 and
  // belongs to no text, the star is 3..4, and the entity covers its whole source, 7..12. In the
  // alert, "> [!NOTE]" with its newline takes 10 bytes and the next "> " two more, so the
  // paragraph starts at 12. The two cells missing from the short table row are empty ranges at the
  // row's end, 45..45.
  static const std::vector<Fixture> all = {
      {"typographic punctuation: each replacement alone, over its source",
       "don't \"quote\" 'single' -- --- ...",
       {"Start(Paragraph) 0..33", "Text(\"don\") 0..3", "Text(\"’\") 3..4", "Text(\"t \") 4..6", "Text(\"“\") 6..7",
        "Text(\"quote\") 7..12", "Text(\"”\") 12..13", "Text(\" \") 13..14", "Text(\"‘\") 14..15",
        "Text(\"single\") 15..21", "Text(\"’\") 21..22", "Text(\" \") 22..23", "Text(\"–\") 23..25",
        "Text(\" \") 25..26", "Text(\"—\") 26..29", "Text(\" \") 29..30", "Text(\"…\") 30..33",
        "End(Paragraph) 0..33"}},
      {"escapes cover the escaped character, entities stand alone",
       "a \\* b &amp; c",
       {"Start(Paragraph) 0..14", "Text(\"a \") 0..2", "Text(\"*\") 3..4", "Text(\" b \") 4..7", "Text(\"&\") 7..12",
        "Text(\" c\") 12..14", "End(Paragraph) 0..14"}},
      {"a block quote alert: the marker is not text",
       "> [!NOTE]\n> Be careful.",
       {"Start(BlockQuote(Note)) 0..23", "Start(Paragraph) 12..23", "Text(\"Be careful.\") 12..23",
        "End(Paragraph) 12..23", "End(BlockQuote) 0..23"}},
      {"heading attributes leave the text",
       "# H {#x .y}",
       {"Start(Heading { level: 1, id: \"x\", class: \"y\" }) 0..11", "Text(\"H\") 2..3", "End(Heading) 0..11"}},
      {"front matter only at the very start",
       "---\na: 1\n---\n\nText\n\n---\nb: 2\n---\n",
       {"Start(MetadataBlock(Yaml)) 0..13", "Text(\"a: 1\\n\") 4..9", "End(MetadataBlock) 0..13",
        "Start(Paragraph) 14..19", "Text(\"Text\") 14..18", "End(Paragraph) 14..19", "Rule 20..24",
        "Start(Heading { level: 2 }) 24..33", "Text(\"b: 2\") 24..28", "End(Heading) 24..33"}},
      {"front matter without its closing fence is none",
       "---\na: 1\n",
       {"Rule 0..4", "Start(Paragraph) 4..9", "Text(\"a: 1\") 4..8", "End(Paragraph) 4..9"}},
      {"plus-fenced front matter",
       "+++\na = 1\n+++\n",
       {"Start(MetadataBlock(Plus)) 0..14", "Text(\"a = 1\\n\") 4..10", "End(MetadataBlock) 0..14"}},
      {"prices are not math",
       "$5 and $10",
       {"Start(Paragraph) 0..10", "Text(\"$5 and $10\") 0..10", "End(Paragraph) 0..10"}},
      {"inline and display math",
       "Math $x^2$ and $$y$$",
       {"Start(Paragraph) 0..20", "Text(\"Math \") 0..5", "InlineMath(\"x^2\") 5..10", "Text(\" and \") 10..15",
        "DisplayMath(\"y\") 15..20", "End(Paragraph) 0..20"}},
      {"strikethrough",
       "~~a~~",
       {"Start(Paragraph) 0..5", "Start(Strikethrough) 0..5", "Text(\"a\") 2..3", "End(Strikethrough) 0..5",
        "End(Paragraph) 0..5"}},
      {"a task list item",
       "- [x] a",
       {"Start(List(None)) 0..7", "Start(Item) 0..7", "TaskListMarker(true) 2..5", "Text(\"a\") 6..7",
        "End(Item) 0..7", "End(List) 0..7"}},
      {"a footnote referenced before its definition",
       "Note[^1].\n\n[^1]: Later.",
       {"Start(Paragraph) 0..10", "Text(\"Note\") 0..4", "FootnoteReference(\"1\") 4..8", "Text(\".\") 8..9",
        "End(Paragraph) 0..10", "Start(FootnoteDefinition(\"1\")) 11..23", "Start(Paragraph) 17..23",
        "Text(\"Later.\") 17..23", "End(Paragraph) 17..23", "End(FootnoteDefinition) 11..23"}},
      {"a footnote defined inside a block quote, before its reference",
       "> [^a]: Inside.\n\nSee[^A].",
       {"Start(BlockQuote) 0..16", "Start(FootnoteDefinition(\"a\")) 2..16", "Start(Paragraph) 8..16",
        "Text(\"Inside.\") 8..15", "End(Paragraph) 8..16", "End(FootnoteDefinition) 2..16", "End(BlockQuote) 0..16",
        "Start(Paragraph) 17..25", "Text(\"See\") 17..20", "FootnoteReference(\"A\") 20..24", "Text(\".\") 24..25",
        "End(Paragraph) 17..25"}},
      {"a footnote reference needs no definition",
       "Note[^2].",
       {"Start(Paragraph) 0..9", "Text(\"Note\") 0..4", "FootnoteReference(\"2\") 4..8", "Text(\".\") 8..9",
        "End(Paragraph) 0..9"}},
      {"a definition list",
       "Term\n: Meaning",
       {"Start(DefinitionList) 0..14", "Start(DefinitionListTitle) 0..5", "Text(\"Term\") 0..4",
        "End(DefinitionListTitle) 0..5", "Start(DefinitionListDefinition) 5..14", "Text(\"Meaning\") 7..14",
        "End(DefinitionListDefinition) 5..14", "End(DefinitionList) 0..14"}},
      {"table alignments; a short row gets empty cells",
       "| a | b | c | d |\n|---|:--|:-:|--:|\n| 1 | 2 |",
       {"Start(Table([None, Left, Center, Right])) 0..45", "Start(TableHead) 0..18", "Start(TableCell) 2..3",
        "Text(\"a\") 2..3", "End(TableCell) 2..3", "Start(TableCell) 6..7", "Text(\"b\") 6..7",
        "End(TableCell) 6..7", "Start(TableCell) 10..11", "Text(\"c\") 10..11", "End(TableCell) 10..11",
        "Start(TableCell) 14..15", "Text(\"d\") 14..15", "End(TableCell) 14..15", "End(TableHead) 0..18",
        "Start(TableRow) 36..45", "Start(TableCell) 38..39", "Text(\"1\") 38..39", "End(TableCell) 38..39",
        "Start(TableCell) 42..43", "Text(\"2\") 42..43", "End(TableCell) 42..43", "Start(TableCell) 45..45",
        "End(TableCell) 45..45", "Start(TableCell) 45..45", "End(TableCell) 45..45", "End(TableRow) 36..45",
        "End(Table) 0..45"}},
      {"a pipe escaped in a table cell's code",
       "| a |\n|---|\n| `x\\|y` |",
       {"Start(Table([None])) 0..22", "Start(TableHead) 0..6", "Start(TableCell) 2..3", "Text(\"a\") 2..3",
        "End(TableCell) 2..3", "End(TableHead) 0..6", "Start(TableRow) 12..22", "Start(TableCell) 14..20",
        "Code(\"x|y\", 15..19) 14..20", "End(TableCell) 14..20", "End(TableRow) 12..22", "End(Table) 0..22"}},
  };
  // Some entries show syntax that reads differently by place. The second "---" in the front matter
  // text is a rule at 20..24, and the "b: 2" after it becomes a level 2 heading, because the last
  // "---" underlines it. In the escaped pipe entry the code text "x|y" has three bytes while its
  // inner range 15..19 has four, as the backslash is dropped from the text only.
  return all;
}

TEST(Extensions, EachFixtureGivesItsEvents) {
  for (const Fixture& fixture : fixtures()) {
    std::vector<std::string> events;
    // Comparing strings checks kind, payload, range and order in one go, and a failure prints both
    // lists in the same notation the table uses.
    for (const Event& event : parse(fixture.markdown, Options::all())) events.push_back(debug_form(event));
    // The expected views are copied into strings because the two vectors need the same element
    // type to be compared.
    EXPECT_EQ(events, std::vector<std::string>(fixture.events.begin(), fixture.events.end())) << fixture.name;
  }
}

// Each problem is a non-fatal failure of its own, so one run shows them for all fixtures. This
// catches a table entry whose expected ranges were copied from a wrong parse, which the exact
// comparison would accept.
TEST(Extensions, FixturesKeepTheRangeRules) {
  for (const Fixture& fixture : fixtures())
    for (const std::string& problem :
         testing::check_events(fixture.markdown, parse(fixture.markdown, Options::all())))
      ADD_FAILURE() << fixture.name << ": " << problem;
}

// Half-written syntax gets tested as well: "~~a~~" is cut at 1, 2, 3 and 4, so "~~a" and "~~a~"
// must each match their own full parse before the closing run is complete.
TEST(Extensions, FixturesAppendedOneCharacterAtATimeFollowTheFullParse) {
  for (const Fixture& fixture : fixtures()) {
    const auto difference = testing::incremental_difference(fixture.markdown,
                                                            testing::every_boundary(fixture.markdown), Options::all());
    EXPECT_FALSE(difference) << fixture.name << ": " << difference.value_or("");
  }
}

// Each extension is off without its flag.
TEST(Extensions, OffWithoutTheirFlags) {
  // Each text would use at least one extension if its flag were set. The table has no body row,
  // since the header and delimiter lines are enough to make one.
  for (const std::string_view markdown :
       {"don't", "> [!NOTE]\n> x", "# H {#x}", "---\na: 1\n---", "$x$", "~~a~~", "- [x] a", "a[^1]\n\n[^1]: b",
        "Term\n: Meaning", "| a |\n|---|"}) {
    Options none;
    const std::vector<Event> plain = parse(markdown, none);
    // What CommonMark alone makes of it has no event an extension makes.
    for (const Event& event : plain) {
      const auto* start = std::get_if<Start>(&event.body);
      // Most extensions show up as an event or tag of their own. Alerts and heading attributes
      // only fill in a field of an ordinary block quote or heading, so those tags are opened to
      // look. Testing start first keeps the null pointer of a non-start event from being followed.
      const bool extension_event =
          std::holds_alternative<InlineMath>(event.body) || std::holds_alternative<DisplayMath>(event.body) ||
          std::holds_alternative<FootnoteReference>(event.body) ||
          std::holds_alternative<TaskListMarker>(event.body) ||
          (start && (std::holds_alternative<Table>(start->tag) || std::holds_alternative<Strikethrough>(start->tag) ||
                     std::holds_alternative<MetadataBlock>(start->tag) ||
                     std::holds_alternative<DefinitionList>(start->tag) ||
                     std::holds_alternative<FootnoteDefinition>(start->tag))) ||
          (start && std::holds_alternative<BlockQuote>(start->tag) && std::get<BlockQuote>(start->tag).alert) ||
          (start && std::holds_alternative<Heading>(start->tag) && std::get<Heading>(start->tag).attributes);
      EXPECT_FALSE(extension_event) << markdown << ": " << debug_form(event);
      if (const auto* text = std::get_if<Text>(&event.body)) {
        // Typographic punctuation has no event kind, so it is caught by its text: a curly quote
        // from "don't" would differ from the source byte at 3..4. This works because none of the
        // texts holds an escape or entity, whose text may rightly differ from its source.
        EXPECT_EQ(text->text, markdown.substr(event.range.start, event.range.end - event.range.start)) << markdown;
      }
    }
  }
}

}  // namespace
}  // namespace xmarkdown
