// The language table: the language names, the capture styles a theme gives
// (the shortest matching key), and queries that do not compile.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <tree_sitter/api.h>

#include "color/rgba.h"
#include "query_predicates.h"
#include "syntax/language_table.h"
#include "syntax/style.h"
#include "syntax/syntax_name.h"
#include "syntax/syntax_theme.h"

// Exercises the language table from a name down to the styles of its captures. The name tests go
// through new_syntax_map, find_syntax and compile_syntax, which share one compiled query per
// language whatever the theme. The capture tests call Syntax::make directly with the JSON grammar
// declared here, so a test can supply its own query and theme keys; styles_for wraps that and
// indexes the result by capture name. The closing test covers the translation of Lua patterns into
// regular expressions.
extern "C" const TSLanguage* tree_sitter_json(void);

namespace syntax {
namespace {

// The key is the display form in lower case with no separator added: MarkdownInline gives
// "markdowninline", not "markdown_inline". Having both forms does not make a name a registered
// language; Plain and Tsx have them too, and find_syntax knows neither.
TEST(SyntaxNames, DisplayFormsAndKeys) {
  struct Row {
    SyntaxName syntax_name;
    std::string_view display;
    std::string_view key;
  };
  for (const Row& row : {Row{SyntaxName::Plain, "Plain", "plain"}, Row{SyntaxName::CSharp, "CSharp", "csharp"},
                         Row{SyntaxName::JavaScript, "JavaScript", "javascript"},
                         Row{SyntaxName::MarkdownInline, "MarkdownInline", "markdowninline"},
                         Row{SyntaxName::Toml, "Toml", "toml"}, Row{SyntaxName::Tsx, "Tsx", "tsx"},
                         Row{SyntaxName::Zig, "Zig", "zig"}}) {
    EXPECT_EQ(display_name(row.syntax_name), row.display);
    EXPECT_EQ(name(row.syntax_name), row.key);
  }
}

TEST(SyntaxNames, TheMapHoldsTheTwentyOneRegisteredNames) {
  const auto map = new_syntax_map(light_syntax_theme());
  ASSERT_TRUE(map.has_value()) << map.error().report();
  std::vector<std::string> registered;
  // Casting the index to SyntaxName relies on the enumerators running from 0 to kSyntaxNameCount -
  // 1 without gaps. The names are collected in enumerator order and ElementsAre compares in order,
  // so moving an enumerator can fail this test as surely as dropping a language.
  for (std::size_t i = 0; i < kSyntaxNameCount; ++i) {
    const std::string key = name(static_cast<SyntaxName>(i));
    if (map->contains(key)) registered.push_back(key);
    // The entry must carry the key it is stored under, or a lookup would hand back another
    // language's syntax.
    if (const auto found = map->find(key); found != map->end()) {
      EXPECT_EQ(found->second.name(), key);
    }
  }
  EXPECT_THAT(registered, ::testing::ElementsAre("bash", "c", "cpp", "css", "elixir", "go", "html", "java",
                                                 "javascript", "json", "lua", "markdown", "php", "python", "ruby",
                                                 "rust", "scala", "sql", "typescript", "yaml", "zig"));
}

// find_syntax answers in two layers: the outer result says whether the lookup worked, the inner
// optional whether the table has the name. Both must be checked before the syntax is read.
TEST(SyntaxNames, ALanguageIsCompiledOnceAndEveryThemeOnlyRestylesIt) {
  const auto light = find_syntax("rust", light_syntax_theme());
  const auto dark = find_syntax("rust", dark_syntax_theme());
  ASSERT_TRUE(light.has_value() && light->has_value());
  ASSERT_TRUE(dark.has_value() && dark->has_value());
  // Addresses are compared, not contents: equal queries compiled twice would fail here. The
  // capture styles are compared by value, since they are what a theme changes.
  EXPECT_EQ(&(*light)->query(), &(*dark)->query());
  EXPECT_EQ(&(*light)->predicates(), &(*dark)->predicates());
  EXPECT_NE((*light)->capture_styles(), (*dark)->capture_styles());
  // The map lives until the end of this statement, and just the address of its query is compared.
  // It equals the one from find_syntax because both draw on the same compiled query.
  EXPECT_EQ(&new_syntax_map(light_syntax_theme())->at("rust").query(), &(*light)->query());

  // Keys match exactly: neither another case nor a file extension finds Rust. An unknown name, the
  // empty one included, is a success holding nothing, not an error.
  for (const std::string_view unknown : {"Rust", "rs", "plain", "tsx", ""}) {
    const auto none = find_syntax(unknown, light_syntax_theme());
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->has_value()) << unknown;
  }
}

// A query compiled on another thread, as the background executor compiles
// a language's for its first code block, is read on this one once it says
// it is compiled: the same query find_syntax gives, without waiting. A name
// the table lacks needs nothing compiled.
TEST(SyntaxNames, AQueryCompiledOnAnotherThreadServesThisOne) {
  std::thread compiling([] { EXPECT_TRUE(compile_syntax("scala")); });
  while (!syntax_compiled("scala")) std::this_thread::yield();
  const auto scala = find_syntax("scala", light_syntax_theme());
  ASSERT_TRUE(scala.has_value() && scala->has_value());
  EXPECT_GT(ts_query_pattern_count(&(*scala)->query()), 0u);
  // Joining after the reads means they depend on syntax_compiled alone, not on the thread having
  // ended.
  compiling.join();
  // Both calls answer true for an unknown name, so a loop like the one above ends at once instead
  // of waiting for a compilation that will not come.
  EXPECT_TRUE(syntax_compiled("klingon"));
  EXPECT_TRUE(compile_syntax("klingon"));
}

// Sets the foreground alone, with the red channel as a marker that tells one theme key from
// another in the results.
Style coloured(std::uint8_t red) {
  Style style;
  style.fg = RgbColor{red, 0, 0};
  return style;
}

Style background(RgbColor color) {
  Style style;
  style.bg = color;
  return style;
}

// The styles that a JSON query capturing each of `captures` gets from a
// theme of `keys`, by capture name; a capture without a style is absent.
std::map<std::string, SyntaxHighlightStyle> styles_for(const std::vector<std::string>& captures,
                                                       const std::map<std::string, Style, std::less<>>& keys) {
  std::string query;
  // All patterns capture the same node type, as the capture name and not the node picks the style.
  // Captures "a" and "b" give the two lines "(string) @a" and "(string) @b".
  for (const std::string& capture : captures) query += "(string) @" + capture + "\n";
  SyntaxTheme theme;
  theme.styles = keys;
  const auto syntax = Syntax::make("json", query, tree_sitter_json(), theme);
  EXPECT_TRUE(syntax.has_value()) << syntax.error().report();
  std::map<std::string, SyntaxHighlightStyle> by_name;
  // capture_styles is keyed by the query's capture index; going by name frees the tests from
  // knowing the order of the indices.
  for (const auto& [index, style] : syntax->capture_styles()) by_name.emplace(style.name, style);
  return by_name;
}

// A key matches when it is a prefix of the capture name, character by character, and the shortest
// match wins. For "keyword.control.import" both "keyword" and "keyword.control" match, so the
// capture takes the colour of "keyword", red 10, not the more specific red 20.
TEST(CaptureStyles, TheShortestMatchingKeyWins) {
  struct Row {
    std::string_view what;
    std::vector<std::string> keys;
    std::string capture;
    std::optional<std::string> chosen;  // the key whose colour the capture takes
  };
  const Row rows[] = {
      {"keyword beats keyword.control", {"keyword", "keyword.control"}, "keyword.control.import", "keyword"},
      {"even for keyword.control itself", {"keyword", "keyword.control"}, "keyword.control", "keyword"},
      {"the longer key alone applies", {"keyword.control"}, "keyword.control.import", "keyword.control"},
      {"a key longer than the name never matches", {"keyword.control"}, "keyword", std::nullopt},
      {"variable.builtin is not a prefix of variable", {"variable.builtin"}, "variable", std::nullopt},
      {"variable styles variable.builtin", {"variable", "variable.builtin"}, "variable.builtin", "variable"},
      {"no dot needed: type styles typedef", {"type"}, "typedef", "type"},
      {"no key at all", {"string"}, "comment", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::map<std::string, Style, std::less<>> keys;
    // The first key gets red 10 and the second red 20, so the colour alone shows which key won.
    // The values stay distinct for up to 25 keys; a 26th would be 260, which wraps to 4 in a byte.
    for (std::size_t i = 0; i < row.keys.size(); ++i) keys.emplace(row.keys[i], coloured(std::uint8_t(10 * (i + 1))));
    const auto styles = styles_for({row.capture}, keys);
    if (!row.chosen) {
      EXPECT_FALSE(styles.contains(row.capture));
      continue;
    }
    ASSERT_TRUE(styles.contains(row.capture));
    const SyntaxHighlightStyle& style = styles.at(row.capture);
    EXPECT_EQ(style.name, row.capture);
    EXPECT_EQ(style.text_color, to_rgba(*keys.at(*row.chosen).fg));
    EXPECT_EQ(style.text_bg, std::nullopt);
  }
}

TEST(CaptureStyles, AKeyWithoutColoursStillWinsAndBackgroundsCount) {
  const auto styles = styles_for({"keyword.function", "string.special"},
                                 {{"keyword", Style{}},
                                  {"keyword.function", coloured(40)},
                                  {"string", background(RgbColor{1, 2, 3})}});
  // "keyword" is the shorter match and wins although its style is empty. The capture therefore has
  // an entry with no colours, instead of falling through to the red 40 of "keyword.function".
  EXPECT_EQ(styles.at("keyword.function"),
            (SyntaxHighlightStyle{"keyword.function", std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(styles.at("string.special").text_color, std::nullopt);
  EXPECT_EQ(styles.at("string.special").text_bg, to_rgba(RgbColor{1, 2, 3}));
}

// tree-sitter numbers capture names, not their uses, so three patterns sharing @string give one
// index and one style entry.
TEST(CaptureStyles, ARepeatedCaptureNameHasOneIndexAndOneEntry) {
  SyntaxTheme theme;
  theme.styles.emplace("string", coloured(1));
  const auto syntax = Syntax::make("json", "(string) @string\n(number) @string\n(null) @string", tree_sitter_json(), theme);
  ASSERT_TRUE(syntax.has_value());
  EXPECT_EQ(ts_query_capture_count(&syntax->query()), 1u);
  EXPECT_EQ(syntax->capture_styles().size(), 1u);
}

// Rows, columns and offsets count from 0. In the first query the opening line takes 17 bytes with
// its newline, so "strin" after the bracket is at row 1, column 1, offset 18. The third query has
// valid query syntax and fails later, on the unclosed group in its #match? expression, which is
// why its message has another form.
TEST(CaptureStyles, AQueryThatDoesNotCompileGivesWhereAndWhy) {
  struct Row {
    std::string_view query;
    std::string_view message;
  };
  for (const Row& row : {
           Row{"(string) @string\n(strin) @x", "query error of \"json\": node type error at row 1, column 1, offset 18: \"strin) @x\""},
           Row{"(string @s", "query error of \"json\": syntax error at row 0, column 8, offset 8: \"@s\""},
           Row{"((string) @s (#match? @s \"(\"))", "query of \"json\""},
       }) {
    SCOPED_TRACE(row.query);
    const auto syntax = Syntax::make("json", row.query, tree_sitter_json(), light_syntax_theme());
    ASSERT_FALSE(syntax.has_value());
    EXPECT_THAT(syntax.error().report(), ::testing::HasSubstr(row.message));
  }
}

// Lua's % classes become POSIX classes, inside a set as well as outside: "[%a_]" gives
// "[[:alpha:]_]". The lazy "-" turns into "*?", while "%-" is a literal minus. Braces, bars and
// backslashes are plain characters in Lua but operators in a regular expression, so they gain a
// backslash. A "]" right after "[" belongs to the set in Lua and has to be escaped to stay in it.
TEST(LuaPatterns, BecomeRegularExpressions) {
  struct Row {
    std::string_view lua;
    std::string_view regex;
  };
  for (const Row& row : {
           Row{"^[A-Z][A-Z_0-9]+$", "^[A-Z][A-Z_0-9]+$"},
           Row{"^%u%w*", "^[[:upper:]][[:alnum:]]*"},
           Row{"[%a_][%w_]*", "[[:alpha:]_][[:alnum:]_]*"},
           Row{"%S+", "[[:^space:]]+"},
           Row{"^//!", "^//!"},
           Row{"a.-b", "a.*?b"},
           Row{"%.%-%%", "\\.\\-\\%"},
           Row{"{x|y}\\", "\\{x\\|y\\}\\\\"},
           Row{"[]a]", "[\\]a]"},
       }) {
    EXPECT_EQ(detail::regex_from_lua_pattern(row.lua), row.regex) << row.lua;
  }
}

}  // namespace
}  // namespace syntax
