// The grammars and their highlight queries: each language parses a small
// sample cleanly, its query compiles for its grammar and captures something,
// and the default themes style every capture name the queries use.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

#include "highlighter.h"
#include "ropex/ropex.h"
#include "syntax/language_table.h"
#include "syntax/syntax_name.h"
#include "syntax/syntax_theme.h"
#include "tree_sitter_pool.h"

namespace syntax {
namespace {

// A language's key in the syntax map, and a text its grammar must parse without errors.
struct LanguageSample {
  std::string_view key;
  std::string_view text;
};

// A language added to the map needs a sample here, under a key not used yet.
constexpr LanguageSample kLanguageSamples[] = {
    {"bash", "#!/bin/bash\nname=\"world\"\necho \"hello $name\" | wc -c\n"},
    {"c", "#include <stdio.h>\nstatic int twice(int x) { return 2 * x; }\nint main(void) { return twice(0); }\n"},
    {"cpp", "#include <vector>\nclass A { public: int x = 0; };\nstd::vector<int> v{1, 2};\n"},
    {"css", "body > p.note {\n  color: #ffffff;\n}\n"},
    {"elixir", "defmodule Hello do\n  def hi(name), do: \"hi #{name}\"\nend\n"},
    {"go", "package main\nimport \"fmt\"\nfunc main() { fmt.Println(\"hi\", 42) }\n"},
    {"html", "<!DOCTYPE html>\n<p class=\"a\">Hello</p>\n<!-- note -->\n"},
    {"java", "class A {\n  private int x = 1; // one\n}\n"},
    {"javascript", "const a = 1;\nfunction f(x) { return x + a; }\nconsole.log(f(2), \"s\");\n"},
    {"typescript", "interface P { x: number }\nconst p: P = { x: 1 };\nexport function f(a: string): void {}\n"},
    {"json", "{\n  \"a\": [1, true, null, \"s\"]\n}\n"},
    {"lua", "local x = 1\nfunction f(a) return a + x end\nprint(f(2), \"s\")\n"},
    {"markdown", "# Title\n\nSome text.\n"},
    {"php", "<?php\n$x = 1;\necho strlen(\"ab\") + $x;\n"},
    {"python", "def f(x):\n    return x + 1  # one\nprint(f(2), \"s\")\n"},
    {"ruby", "class A\n  def hi; puts \"hi\"; end\nend\n"},
    {"rust", "fn main() {\n    let x: u32 = 1; // one\n}\n"},
    {"scala", "object Main {\n  def f(x: Int): Int = x + 1\n}\n"},
    {"sql", "SELECT id, name\nFROM users\nWHERE id = 1;\n"},
    {"yaml", "a: 1\nb:\n  - \"x\"\n"},
    {"zig", "const std = @import(\"std\");\npub fn main() void {\n}\n"},
};

// Whether any node of the tree is an error or was made up by the parser.
bool has_error_or_missing(TSNode node) { return ts_node_has_error(node); }

TEST(Grammars, EachLanguageParsesItsSampleAndItsQueryCapturesSomething) {
  const auto map = new_syntax_map(light_syntax_theme());
  ASSERT_TRUE(map.has_value()) << map.error().report();
  // Equal sizes, together with the lookup of each distinct key below, mean that the map holds
  // these 21 languages and no others.
  ASSERT_EQ(map->size(), std::size(kLanguageSamples));
  for (const LanguageSample& sample : kLanguageSamples) {
    SCOPED_TRACE(sample.key);
    const auto found = map->find(std::string(sample.key));
    // Ends the test rather than going on, because `found` is dereferenced next; the languages
    // after this one then go unchecked.
    ASSERT_NE(found, map->end());
    const ropex::Ropex rope = ropex::Ropex::from(sample.text);
    // Kept in a variable that lives as long as `root`, as a TSNode points into its tree.
    const detail::Tree tree = detail::parse(found->second, rope);
    const TSNode root = ts_tree_root_node(tree.get());
    EXPECT_FALSE(has_error_or_missing(root)) << ts_node_string(root);
    // Both sides count bytes, and the root must reach the sample's end, final newline included.
    EXPECT_EQ(ts_node_end_byte(root), sample.text.size());

    const detail::QueryCursor cursor;
    ts_query_cursor_exec(cursor.get(), &found->second.query(), root);
    TSQueryMatch match;
    std::uint32_t index = 0;
    // The C runtime leaves text predicates such as #eq? to its caller, so this capture may be one
    // that a predicate would reject. It shows only that some pattern matches the tree.
    EXPECT_TRUE(ts_query_cursor_next_capture(cursor.get(), &match, &index));
  }
}

// A capture counts as styled when capture_styles() has an entry for its id. The gaps of all
// languages are gathered before the check, so one failure lists every missing name of a theme.
TEST(Grammars, TheDefaultThemesStyleEveryCaptureName) {
  for (const SyntaxTheme* theme : {&light_syntax_theme(), &dark_syntax_theme()}) {
    const auto map = new_syntax_map(*theme);
    ASSERT_TRUE(map.has_value()) << map.error().report();
    std::vector<std::string> unstyled;
    for (const auto& [key, syntax] : *map) {
      // Capture ids run from 0 to the count minus 1, and capture_styles() is looked up by the same
      // ids.
      for (std::uint32_t index = 0; index < ts_query_capture_count(&syntax.query()); ++index) {
        std::uint32_t length = 0;
        const char* chars = ts_query_capture_name_for_id(&syntax.query(), index, &length);
        const std::string_view capture(chars, length);
        // "none" and "spell" mark text to leave alone; "_" names serve predicates only.
        if (capture == "none" || capture == "spell" || capture.starts_with('_') ||
            syntax.capture_styles().contains(index)) {
          continue;
        }
        // The language goes in front because several queries can use the same capture name: an
        // unstyled `label` in the Rust query would be listed as "rust: label".
        unstyled.push_back(key + ": " + std::string(capture));
      }
    }
    // Does not end the test, so the dark theme is still checked when the light one has gaps.
    EXPECT_THAT(unstyled, ::testing::IsEmpty()) << std::string_view(theme->name);
  }
}

}  // namespace
}  // namespace syntax
