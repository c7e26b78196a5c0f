// Inheritance: merging TOML tables, and resolving a theme over its parents.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <toml++/toml.h>

#include "syntax/palette.h"
#include "syntax/theme_table.h"

namespace syntax {
namespace {

// Tables compare as values; failures print both sides as TOML.
void expect_same_table(const toml::table& actual, std::string_view expected) {
  // The order of keys and the layout of the TOML do not matter to the comparison, but the order of
  // array elements does.
  EXPECT_EQ(actual, toml::parse(expected)) << toml_text(actual) << "\n---- expected ----\n" << expected;
}

// Each level of tables uses up one unit of depth. At 0 the right table replaces the left, so
// `keep` is lost; at 1 the top keys merge but `t` is replaced; at 2 `t` keeps its `x` but `inner`
// is replaced; at 3 `inner` merges too and keeps `p`. A value that is not a table is taken from
// the right whenever both sides have it.
TEST(MergeTomlValues, DepthSaysHowFarTablesMergeBeforeTheRightSideReplaces) {
  const toml::table left = toml::parse(R"(
    a = 1
    keep = "left"
    t = { x = 1, inner = { p = 1, q = 1 } }
  )");
  const toml::table right = toml::parse(R"(
    a = 2
    added = true
    t = { y = 2, inner = { q = 2 } }
  )");
  expect_same_table(merge_toml_values(left, right, 0), R"(
    a = 2
    added = true
    t = { y = 2, inner = { q = 2 } }
  )");
  expect_same_table(merge_toml_values(left, right, 1), R"(
    a = 2
    added = true
    keep = "left"
    t = { y = 2, inner = { q = 2 } }
  )");
  expect_same_table(merge_toml_values(left, right, 2), R"(
    a = 2
    added = true
    keep = "left"
    t = { x = 1, y = 2, inner = { q = 2 } }
  )");
  expect_same_table(merge_toml_values(left, right, 3), R"(
    a = 2
    added = true
    keep = "left"
    t = { x = 1, y = 2, inner = { p = 1, q = 2 } }
  )");
}

// The array and each of its elements use up a unit of depth as well. Starting from 3, the array
// has 2, a named element 1 and its `deep` table 0, so the element gains `y` and keeps `x`, while
// `deep` is replaced and loses `p`. When the two sides differ in kind, as `kinds` does, the right
// one wins.
TEST(MergeTomlValues, ArraysOfTablesMergeByName) {
  const toml::table left = toml::parse(R"(
    list = [ { name = "a", x = 1, deep = { p = 1 } }, { name = "b", x = 1 }, 7, { x = 1 } ]
    kinds = [ 1, 2 ]
  )");
  const toml::table right = toml::parse(R"(
    list = [ { name = "a", y = 2, deep = { q = 2 } }, { name = "c" }, 8, { x = 2 } ]
    kinds = { not = "an array" }
  )");
  // A right element named like a left one is merged with it and moves to the
  // end; the rest is appended. Unnamed elements never merge.
  expect_same_table(merge_toml_values(left, right, 3), R"(
    list = [ { name = "b", x = 1 }, 7, { x = 1 }, { name = "a", x = 1, y = 2, deep = { q = 2 } }, { name = "c" }, 8, { x = 2 } ]
    kinds = { not = "an array" }
  )");
  // One level less: the named element is replaced, and still moves.
  expect_same_table(merge_toml_values(left, right, 2), R"(
    list = [ { name = "b", x = 1 }, 7, { x = 1 }, { name = "a", y = 2, deep = { q = 2 } }, { name = "c" }, 8, { x = 2 } ]
    kinds = { not = "an array" }
  )");
  // At the array's own depth 0 the right array replaces the left.
  expect_same_table(merge_toml_values(left, right, 1), toml_text(right));
}

// Resolves `stem` among `themes` (TOML with one table per stem).
xstd::Result<toml::table> resolve(std::string_view stem, std::string_view themes) {
  ThemeTables candidates;
  // Each top-level entry must be a table, since `as_table` gives null for anything else. Stems are
  // not filtered here, so the tests can use names such as "child" that the catalogue would not
  // offer.
  for (const auto& [name, table] : toml::parse(themes)) candidates.emplace(name.str(), *table.as_table());
  // The visited set starts empty for every call; names left from an earlier resolution would look
  // like a cycle.
  VisitedThemes visited;
  return compute_syntax_theme(stem, candidates, visited);
}

// The child's `keyword` replaces the parent's entry whole, so `bg` and `modifiers` are gone. The
// palette goes one level deeper: `a` comes from the grandparent, `b` from the parent, and `c` and
// `d` from the child. The result keeps the child's own `inherits` value.
TEST(ComputeSyntaxTheme, AChildReplacesWholeStylesAndMergesPalettesColourByColour) {
  const auto resolved = resolve("child", R"(
    [grand]
    comment = "grand"
    string = "grand"
    palette = { a = "#000001", b = "#000001", c = "#000001" }
    [parent]
    inherits = "grand"
    keyword = { fg = "a", bg = "b", modifiers = ["bold"] }
    string = "parent"
    palette = { b = "#000002" }
    [child]
    inherits = "parent"
    keyword = { fg = "c" }
    palette = { c = "#000003", d = "#000003" }
  )");
  ASSERT_TRUE(resolved) << resolved.error().message();
  expect_same_table(*resolved, R"(
    inherits = "parent"
    comment = "grand"
    string = "parent"
    keyword = { fg = "c" }
    palette = { a = "#000001", b = "#000002", c = "#000003", d = "#000003" }
  )");
}

TEST(ComputeSyntaxTheme, APaletteOnEitherSideIsKeptAndAChildAlwaysHasOne) {
  const auto only_parent = resolve("child", R"(
    parent = { palette = { a = "#000001" } }
    child = { inherits = "parent" }
  )");
  ASSERT_TRUE(only_parent);
  expect_same_table(*only_parent, R"(
    inherits = "parent"
    palette = { a = "#000001" }
  )");
  // Merging with a parent writes a palette even when neither side has one, so the result holds an
  // empty table.
  const auto neither = resolve("child", R"(
    parent = { keyword = "red" }
    child = { inherits = "parent" }
  )");
  ASSERT_TRUE(neither);
  expect_same_table(*neither, R"(
    inherits = "parent"
    keyword = "red"
    palette = {}
  )");
  // Without a parent there is no merge, and therefore no empty palette is added.
  const auto root = resolve("root", R"(root = { keyword = "red" })");
  ASSERT_TRUE(root);
  // A theme without a parent is taken as it is.
  expect_same_table(*root, R"(keyword = "red")");
}

// The stem asked for can itself be the missing one, as with "nothing". A cycle is reported with
// the stem that is reached a second time: going from a to b and back to a names a, and a theme
// that inherits itself is caught at the first step.
TEST(ComputeSyntaxTheme, FailsOnAMissingParentACycleOrAnInheritsThatIsNoText) {
  struct Case {
    std::string_view stem;
    std::string_view themes;
    std::string error;
  };
  const Case cases[] = {
      {"child", R"(child = { inherits = "gone" })", "syntax theme, not found, name=gone"},
      {"nothing", R"(child = {})", "syntax theme, not found, name=nothing"},
      {"a", R"(
         a = { inherits = "b" }
         b = { inherits = "a" }
       )",
       "syntax theme, cycle inherits, name=a"},
      {"self", R"(self = { inherits = "self" })", "syntax theme, cycle inherits, name=self"},
      // The parent's error is returned unchanged.
      {"child", R"(
         child = { inherits = "parent" }
         parent = { inherits = ["grand"] }
       )",
       R"(Expected 'inherits' to be a string: [ "grand" ])"},
      {"child", R"(child = { inherits = 3 })", "Expected 'inherits' to be a string: 3"},
  };
  for (const Case& c : cases) {
    const auto resolved = resolve(c.stem, c.themes);
    // The error may be read only when there is one, so an unexpected success has to end the test
    // here.
    ASSERT_FALSE(resolved) << c.themes;
    EXPECT_EQ(resolved.error().message(), c.error) << c.themes;
  }
}

}  // namespace
}  // namespace syntax
