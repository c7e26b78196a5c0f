// The highlighter: names, highlights cut at captures and rope chunks, nested
// and unstyled captures, ranges, predicates, theme changes, and the style
// runs a span gets.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tree_sitter/api.h>

#include "highlighter.h"
#include "ropex/ropex.h"
#include "syntax/syntax_highlight.h"
#include "syntax/syntax_manager.h"
#include "syntax/syntax_theme.h"
#include "tree_sitter_pool.h"

namespace syntax {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// Each test parses a short text into a rope, asks a manager for the highlights of a byte range,
// and compares the pieces it gets back. One helper turns highlights into pairs of text and capture
// name. Another skips the manager and runs the language's query directly, so that predicates can
// be checked before a theme decides which captures have a style. The last tests take highlights
// written by hand and check how they are laid over a base text style to give runs that cover the
// whole span.
SyntaxManager light_manager() { return SyntaxManager::make(light_syntax_theme()); }

// Each highlight as (its text, its capture name).
std::vector<std::pair<std::string, std::string>> pieces(const SyntaxManager& manager, std::string_view name,
                                                        std::string_view text, std::size_t from = 0) {
  // The text and the range must describe the same bytes: the range ends at the text's full size,
  // so what is asked for is the tail that begins at `from`.
  const auto highlights = manager.syntax_highlights(name, ropex::Ropex::from(text), {from, text.size()});
  std::vector<std::pair<std::string, std::string>> found;
  for (const SyntaxHighlight& h : highlights) {
    // Highlight ranges count from the start of the requested range, not of the text, so `from` is
    // added back before the bytes are cut out. Without it a request that starts later would pair
    // the names with the wrong text.
    found.emplace_back(std::string(text.substr(from + h.range.start, h.range.size())), h.syntax_highlight_style.name);
  }
  return found;
}

// The lookup neither folds case nor trims: "Rust" and "rust " find nothing, just like an unknown
// name or the empty string. An unmatched name gives an empty result rather than a failure.
TEST(SyntaxHighlights, NamesMatchTheLowercaseTableNamesExactly) {
  const SyntaxManager manager = light_manager();
  for (const std::string_view name : {"js", "Rust", "", "tsx", "plain", "rust "}) {
    EXPECT_THAT(manager.syntax_highlights(name, ropex::Ropex::from("fn main() {}"), {0, 12}), IsEmpty()) << name;
  }
  // The same text and range under the right name do give highlights. This shows that the empty
  // results above come from the names and not from a text without anything to style.
  EXPECT_THAT(manager.syntax_highlights("rust", ropex::Ropex::from("fn main() {}"), {0, 12}), ::testing::Not(IsEmpty()));
  // An empty rope with an empty range is valid input even for a known language, and yields
  // nothing.
  EXPECT_THAT(manager.syntax_highlights("rust", ropex::Ropex(), {0, 0}), IsEmpty());
}

// The raw string keeps the backslash and the n as two bytes, so the literal covers bytes 8 to 13
// and the escape bytes 10 and 11. The inner capture cuts the string in three: 8 to 9, 10 to 11 and
// 12 to 13. Bytes 3 to 7, with the name and the equals sign, have no styled capture and so appear
// in no piece.
TEST(SyntaxHighlights, AnInnerCaptureStylesItsBytesAndAnUnstyledOneLeavesAHole) {
  const std::string_view text = R"(let s = "a\nb";)";
  EXPECT_THAT(pieces(light_manager(), "rust", text),
              ElementsAre(Pair("let", "keyword"), Pair("\"a", "string"), Pair("\\n", "escape"), Pair("b\"", "string"),
                          Pair(";", "punctuation.delimiter")));

  SyntaxTheme strings_only;  // "escape" has no style: the string's style shows through
  Style string_style;
  string_style.fg = RgbColor{1, 2, 3};
  strings_only.styles.emplace("string", string_style);
  // The escape takes the string's style but is still a piece of its own: the edges of an unstyled
  // inner capture cut the outer one, and neighbours with equal styles are not joined. The keyword
  // and the semicolon vanish, since this theme has no style for them.
  EXPECT_THAT(pieces(SyntaxManager::make(strings_only), "rust", text),
              ElementsAre(Pair("\"a", "string"), Pair("\\n", "string"), Pair("b\"", "string")));
}

// Comments, strings and keywords of every bundled language stand out from
// the code's text colour in both default themes, whatever unstyled captures
// ("spell", plain names) the queries put inside them.
TEST(SyntaxHighlights, CommentsStringsAndKeywordsAreColouredInEveryLanguage) {
  // The language field may carry a remark after a space, which shows up in failure messages and is
  // cut off before the lookup.
  struct Sample {
    std::string_view language;
    std::string_view text;
    std::vector<std::string_view> tokens;  // a comment, a string and a keyword, where the language has them
  };
  const Sample samples[] = {
      {"bash", "# note\necho \"hi\"\nif true; then :; fi\n", {"# note", "\"hi\"", "if"}},
      {"c", "// note\nconst char *s = \"hi\";\nint f(void) { return 0; }\n", {"// note", "\"hi\"", "return"}},
      {"cpp", "// note\nauto s = \"hi\";\nclass A {};\n", {"// note", "\"hi\"", "class"}},
      {"css", "/* note */\na::after { content: \"hi\"; }\n@media print {}\n", {"/* note */", "\"hi\"", "@media"}},
      {"elixir", "# note\ndefmodule A do\n  def hi, do: \"hi\"\nend\n", {"# note", "\"hi\"", "do"}},
      {"go", "// note\nfunc main() { s := \"hi\" }\n", {"// note", "\"hi\"", "func"}},
      {"html (no keywords)", "<!-- note -->\n<p class=\"wide\">x</p>\n", {"<!-- note -->", "wide"}},
      {"java", "// note\nclass A { String s = \"hi\"; }\n", {"// note", "\"hi\"", "class"}},
      {"javascript", "// note\nconst s = \"hi\";\n", {"// note", "\"hi\"", "const"}},
      {"typescript", "// note\nconst s: string = \"hi\";\n", {"// note", "\"hi\"", "const"}},
      {"json (strings only)", "{\"a\": 1}\n", {"\"a\""}},
      {"lua", "-- note\nlocal s = \"hi\"\n", {"-- note", "\"hi\"", "local"}},
      {"markdown (none of the three: a heading)", "# Title\n\nSome text.\n", {"Title"}},
      {"php", "<?php\n// note\n$s = \"hi\";\nreturn;\n", {"// note", "\"hi\"", "return"}},
      {"python", "# note\ndef f():\n    return \"hi\"\n", {"# note", "\"hi\"", "def"}},
      {"ruby", "# note\ndef hi\n  \"hi\"\nend\n", {"# note", "\"hi\"", "def"}},
      {"rust", "// note\nfn main() { let s = \"hi\"; }\n", {"// note", "\"hi\"", "fn"}},
      {"scala", "// note\nobject Main { val s = \"hi\" }\n", {"// note", "\"hi\"", "object"}},
      {"sql", "-- note\nSELECT 'hi' FROM t;\n", {"-- note", "'hi'", "SELECT"}},
      {"yaml (no keywords)", "# note\na: \"hi\"\n", {"# note", "\"hi\""}},
      {"zig", "// note\nconst s = \"hi\";\npub fn main() void {}\n", {"// note", "\"hi\"", "const"}},
  };
  for (const SyntaxTheme* theme : {&light_syntax_theme(), &dark_syntax_theme()}) {
    const SyntaxManager manager = SyntaxManager::make(*theme);
    const std::optional<color::Rgba> text_color = theme->text_color();
    for (const Sample& sample : samples) {
      // Only the part before the first space is the language, so "html (no keywords)" asks for
      // "html". A name without a space stays whole, because `find` then returns npos and `substr`
      // takes everything.
      const std::string language(sample.language.substr(0, sample.language.find(' ')));
      const auto highlights =
          manager.syntax_highlights(language, ropex::Ropex::from(sample.text), {0, sample.text.size()});
      for (const std::string_view token : sample.tokens) {
        // This finds the first occurrence, so a token added to a sample must not appear earlier
        // inside another word, or the wrong bytes would be checked.
        const std::size_t start = sample.text.find(token);
        // A token that is missing from its own sample is a mistake in the table. The assertion
        // ends the whole test here, before npos could be used as a start offset.
        ASSERT_NE(start, std::string_view::npos) << sample.language << ": " << token;
        // Every byte of the token lies in a highlight with a colour of its own.
        for (std::size_t at = start; at < start + token.size(); ++at) {
          const auto covering = std::ranges::find_if(highlights, [&](const SyntaxHighlight& h) {
            return h.range.start <= at && at < h.range.end;
          });
          // Having a highlight is not enough: it must set a text colour, and that colour must
          // differ from the theme's ordinary text colour, or the token would look like plain code.
          const bool coloured = covering != highlights.end() && covering->syntax_highlight_style.text_color &&
                                covering->syntax_highlight_style.text_color != text_color;
          if (!coloured) {
            ADD_FAILURE() << std::string_view(theme->name) << ", " << sample.language << ": \"" << token
                          << "\" is not coloured at byte " << at - start;
            // One report per token is enough. ADD_FAILURE does not end the test, so the remaining
            // tokens, languages and themes are still checked.
            break;
          }
        }
      }
    }
  }
}

// The comment is 3 + 90 = 93 bytes long and a single capture, yet it comes back as at least three
// highlights. Callers must not take one highlight to mean one token.
TEST(SyntaxHighlights, ACaptureLongerThanARopeChunkGivesOneHighlightPerPiece) {
  const std::string comment = "// " + std::string(90, 'c');
  const SyntaxManager manager = light_manager();
  const auto highlights = manager.syntax_highlights("rust", ropex::Ropex::from(comment), {0, comment.size()});
  ASSERT_GE(highlights.size(), 3u);
  std::size_t end = 0;
  for (const SyntaxHighlight& h : highlights) {
    // Each piece has to start where the one before ended, the first at 0. Together with the check
    // after the loop this proves that the pieces cover all 93 bytes without a gap or an overlap.
    EXPECT_EQ(h.range.start, end);
    EXPECT_EQ(h.syntax_highlight_style, highlights.front().syntax_highlight_style);
    end = h.range.end;
  }
  EXPECT_EQ(end, comment.size());
}

// The first statement, "let a = 1;", fills bytes 0 to 9, so the range starts at the space after it
// and no token crosses its edge. The highlights of the range must then be those of the whole text,
// moved back by 10.
TEST(SyntaxHighlights, ARangeCountsFromItsStart) {
  const std::string_view text = "let a = 1; let bb = \"xyz\"; // done";
  const SyntaxManager manager = light_manager();
  const auto whole = manager.syntax_highlights("rust", ropex::Ropex::from(text), {0, text.size()});
  const auto ranged = manager.syntax_highlights("rust", ropex::Ropex::from(text), {10, text.size()});
  std::vector<SyntaxHighlight> expected;
  for (SyntaxHighlight h : whole) {
    if (h.range.start < 10) continue;
    h.range.start -= 10;
    h.range.end -= 10;
    expected.push_back(h);
  }
  // Two empty lists would compare equal and prove nothing, and `front` below needs an element.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(ranged, expected);
  EXPECT_EQ(ranged.front().range.start, 1u);  // "let" at byte 11
}

// Every capture the query yields for `text`, as (its text, its name), after
// the predicates.
std::vector<std::pair<std::string, std::string>> captures_of(std::string_view language, std::string_view text) {
  // The map owns the syntax that the next line refers to, so it has to stay alive to the end of
  // the function. The theme plays no part in the result, because the names are read from the query
  // itself.
  const auto map = new_syntax_map(light_syntax_theme());
  const Syntax& syntax = map->at(std::string(language));
  const ropex::Ropex rope = ropex::Ropex::from(text);
  const detail::Tree tree = detail::parse(syntax, rope);
  const ropex::RopexProvider provider(rope);
  const detail::QueryCursor cursor;
  // The cursor walks nodes that belong to the tree, so the tree must outlive the loop that reads
  // the captures.
  ts_query_cursor_exec(cursor.get(), &syntax.query(), ts_tree_root_node(tree.get()));
  detail::SyntaxCaptureIter captures;
  captures.add_layer(detail::SyntaxCaptureLayer(cursor.get(), syntax.predicates(), provider, 0));
  std::vector<std::pair<std::string, std::string>> found;
  while (const auto capture = captures.next()) {
    std::uint32_t length = 0;
    // The name is returned with its length through the out parameter, and the string below is
    // built from both.
    const char* name = ts_query_capture_name_for_id(&syntax.query(), capture->index, &length);
    const auto start = ts_node_start_byte(capture->node);
    found.emplace_back(std::string(text.substr(start, ts_node_end_byte(capture->node) - start)),
                       std::string(name, length));
  }
  return found;
}

TEST(SyntaxHighlights, PredicatesFilterMatches) {
  // Both names are identifiers to the grammar, so only a predicate on their text can make MAX a
  // constant and leave max out. `Contains` is used because the list holds the other captures of
  // the line too.
  const auto rust = captures_of("rust", "let a = MAX + max;");
  EXPECT_THAT(rust, ::testing::Contains(Pair("MAX", "constant")));
  EXPECT_THAT(rust, ::testing::Not(::testing::Contains(Pair("max", "constant"))));

  // The predicate has to match the whole name: "requires" begins with "require" but gets only the
  // plain function capture, not the builtin one.
  const auto javascript = captures_of("javascript", "require(a); requires(b);");
  EXPECT_THAT(javascript, ::testing::Contains(Pair("require", "function.builtin")));
  EXPECT_THAT(javascript, ::testing::Not(::testing::Contains(Pair("requires", "function.builtin"))));
  EXPECT_THAT(javascript, ::testing::Contains(Pair("requires", "function")));
}

TEST(SyntaxHighlights, ANewThemeColoursTheNextHighlights) {
  SyntaxManager manager = light_manager();
  const std::string_view text = "fn f() {}";
  const auto light = manager.syntax_highlights("rust", ropex::Ropex::from(text), {0, text.size()});
  // The generation is read before the theme changes, to have a value to compare with afterwards.
  const std::uint64_t light_generation = manager.syntax_theme_generation();
  manager.set_syntax_theme_(dark_syntax_theme());
  EXPECT_EQ(manager.syntax_theme(), dark_syntax_theme());
  // Every theme taken is a new generation, the same theme again included,
  // and no other manager's theme shares it.
  EXPECT_NE(manager.syntax_theme_generation(), light_generation);
  // A manager made just now, with the light theme, must not share a generation with this one, so
  // the number alone can tell cached results of different managers apart.
  EXPECT_NE(light_manager().syntax_theme_generation(), manager.syntax_theme_generation());
  const auto dark = manager.syntax_highlights("rust", ropex::Ropex::from(text), {0, text.size()});
  // Both themes must style the same captures of this text, or comparing the first highlight of
  // each list would not compare the same token.
  ASSERT_EQ(light.size(), dark.size());
  EXPECT_EQ(dark.front().syntax_highlight_style.name, "keyword");
  // The expected colour is looked up in the dark theme itself, so a change to that theme's keyword
  // colour does not break the test.
  EXPECT_EQ(dark.front().syntax_highlight_style.text_color, to_rgba(*dark_syntax_theme().styles.at("keyword").fg));
  EXPECT_NE(dark.front().syntax_highlight_style.text_color, light.front().syntax_highlight_style.text_color);
}

// The highlights cover bytes 2 to 4 and 5 to 8 of a span of 12, so the runs are 2 base, 3 red, 4
// on blue and 3 base. The lengths add up to 12: gaps before and after the highlights become runs
// too, and touching highlights leave no empty run between them.
TEST(SpanStyleRuns, HighlightsRefineTheBaseAndGapsKeepIt) {
  zuda::style::TextStyle base;
  base.color = color::Hsla::from(color::rgb(0x10, 0x20, 0x30));
  const SyntaxHighlightStyle red{"keyword", color::rgb(0xff, 0, 0), std::nullopt, std::nullopt, std::nullopt};
  const SyntaxHighlightStyle on_blue{"string", std::nullopt, color::rgb(0, 0, 0xff), std::nullopt, std::nullopt};

  const std::vector<SyntaxHighlight> highlights = {{red, {2, 5}}, {on_blue, {5, 9}}};
  const auto runs = span_style_runs_from_syntax_highlights(highlights, base, 12);
  std::vector<std::size_t> lengths;
  for (const auto& run : runs) lengths.push_back(run.len);
  EXPECT_THAT(lengths, ElementsAre(2, 3, 4, 3));
  EXPECT_EQ(runs[0].span_style, base.to_span_style());
  EXPECT_EQ(runs[1].span_style->color, color::Hsla::from(color::rgb(0xff, 0, 0)));
  // This highlight sets only a background, so the text colour of the base must show through.
  EXPECT_EQ(runs[2].span_style->color, base.color);
  EXPECT_EQ(runs[2].span_style->background_color, color::Hsla::from(color::rgb(0, 0, 0xff)));
  EXPECT_EQ(runs[3].span_style, base.to_span_style());

  // Made in two steps, the second from where a highlight ends: the same runs.
  for (const std::size_t split : {std::size_t{1}, std::size_t{2}}) {
    // The first step ends exactly at a highlight's end, 5 or 9, so it leaves no base run at its
    // tail. With a split of 2 no highlights remain for the second step, which then only adds the
    // last 3 bytes as a base run.
    std::vector<zuda::style::SpanStyleRun> two_steps =
        span_style_runs_from_syntax_highlights(std::span(highlights).first(split), base, highlights[split - 1].range.end);
    append_span_style_runs_from_syntax_highlights(two_steps, std::span(highlights).subspan(split), base,
                                                  highlights[split - 1].range.end, 12);
    EXPECT_EQ(two_steps, runs) << "split after highlight " << split;
  }

  // A span of length zero gives no run at all, not one of length 0, while a span without
  // highlights is a single base run of its full length.
  EXPECT_THAT(span_style_runs_from_syntax_highlights({}, base, 0), IsEmpty());
  EXPECT_THAT(span_style_runs_from_syntax_highlights({}, base, 7),
              ElementsAre(zuda::style::SpanStyleRun{base.to_span_style(), 7}));
}

// The two fields left empty must stay unset in the refinement, and a style with nothing set must
// give an empty one, so that laying it over a base changes nothing.
TEST(SpanStyleRuns, TheRefinementSetsOnlyColours) {
  const SyntaxHighlightStyle style{"x", color::rgb(1, 2, 3), color::rgb(4, 5, 6), std::nullopt, std::nullopt};
  zuda::style::TextStyleRefinement expected;
  expected.color = color::Hsla::from(color::rgb(1, 2, 3));
  expected.background_color = color::Hsla::from(color::rgb(4, 5, 6));
  EXPECT_EQ(style.to_text_style_refinement(), expected);
  EXPECT_TRUE(SyntaxHighlightStyle{}.to_text_style_refinement().is_empty());
}

}  // namespace
}  // namespace syntax
