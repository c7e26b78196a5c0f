// Pooled parsers and query cursors, and the highlighter's memory: an
// unchanged block is answered without parsing, and a block that grows in a
// stream gets, after every append, the styles a full highlight gives.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "highlight_cache.h"
#include "highlighter.h"
#include "ropex/ropex.h"
#include "syntax/language_table.h"
#include "syntax/syntax_manager.h"
#include "syntax/syntax_theme.h"
#include "tree_sitter_pool.h"

namespace syntax {
namespace {

TEST(TreeSitterPools, HandlesHeldAtOnceStayPooledAndAreReused) {
  // Other tests of this process may have used one of each already.
  ASSERT_LE(detail::idle_parser_count(), 1u);
  ASSERT_LE(detail::idle_query_cursor_count(), 1u);
  std::latch both_hold(2);
  const auto hold = [&] {
    const detail::Parser parser;
    const detail::QueryCursor cursor;
    both_hold.arrive_and_wait();
  };
  std::thread first(hold);
  std::thread second(hold);
  first.join();
  second.join();
  EXPECT_EQ(detail::idle_parser_count(), 2u);
  EXPECT_EQ(detail::idle_query_cursor_count(), 2u);

  const SyntaxManager manager = SyntaxManager::make(light_syntax_theme());
  for (const std::string_view text : {"fn a() {}", "fn b() {}"}) {
    EXPECT_FALSE(manager.syntax_highlights("rust", ropex::Ropex::from(text), {0, text.size()}).empty());
  }
  EXPECT_EQ(detail::idle_parser_count(), 2u);
  EXPECT_EQ(detail::idle_query_cursor_count(), 2u);
}

constexpr std::string_view kRustSource = R"(//! A module comment that runs on for longer than one rope chunk of text.
use std::collections::HashMap;

const MAX_ITEMS: usize = 1_000;

/// Documentation for a struct.
#[derive(Debug, Clone)]
pub struct Item<'a> {
    name: &'a str,
    count: u32, /* a block comment /* nested */ inside */
}

impl<'a> Item<'a> {
    pub fn new(name: &'a str) -> Self {
        let escaped = "tab\there \"quoted\" \u{1F600} done";
        let raw = r#"raw "string" here"#;
        Self { name, count: escaped.len() as u32 + raw.len() as u32 }
    }
}

macro_rules! square {
    ($x:expr) => { $x * $x };
}

fn main() {
    let mut map: HashMap<&str, Item> = HashMap::new();
    for i in 0..MAX_ITEMS {
        if i % 2 == 0 { map.insert("even", Item::new("e")); } else { continue; }
    }
    let c = 'x';
    println!("{} {:?} {}", square!(3), map.get("even"), c);
}
)";

constexpr std::string_view kPythonSource = R"("""A module docstring that runs on past one rope chunk."""
import os

MAX_ITEMS = 1_000  # a constant


class Item:
    """An item."""

    def __init__(self, name: str, count: int = 0) -> None:
        self.name = name
        self.count = count + len(f"{name!r} \t {count}")

    @property
    def label(self):
        return 'item ' + self.name if self.count else None


def main():
    items = [Item(str(i)) for i in range(MAX_ITEMS) if i % 2 == 0]
    print(os.path.join("a", "b"), items[0].label, r"raw\n", b"bytes")
)";

// Statements that a following line can still continue (a line without a
// semicolon, a call on the next line, an else after an if), template
// strings and a regex.
constexpr std::string_view kJavaScriptSource = R"(// Items, counted.
import { readFile } from "fs"
const total = 3
const doubled = [1, 2, total]
  .map((x) => x * 2)
if (total > 2) console.log(`many: ${total}`)
else console.log("few")
export class Store extends Base {
  #items = []
  add(item) { this.#items.push(item); return this }
}
const matcher = /item\s+(\d+)/g
function* ids() { let i = 0; while (true) yield i++ }
)";

// The preprocessor, whose lines end at line breaks, and a declaration the
// next line finishes.
constexpr std::string_view kCSource = R"(#include <stdio.h>
#define MAX_ITEMS 32
#define LABEL(x) "item " #x

struct item {
  const char *name; /* the name */
  unsigned count;
};

static unsigned
total(const struct item *items, unsigned n) {
  unsigned sum = 0;
  for (unsigned i = 0; i < n; ++i) sum += items[i].count;
  return sum;
}

int main(void) { printf("%u\n", total(0, 0)); return 0; }
)";

// Heredocs, which the grammar's own scanner reads, and words that open
// blocks closed lines later.
constexpr std::string_view kBashSource = R"(#!/bin/sh
set -eu
count=0
for item in a b "c d"; do
  count=$((count + 1))
done
cat <<EOF
items: $count
EOF
if [ "$count" -gt 2 ]; then echo many; else echo few; fi
label() { printf '%s\n' "item $1"; }
)";

constexpr std::string_view kRubySource = R"(# Items, counted.
class Store < Base
  attr_reader :items

  def add(item) = (@items ||= []) << item

  def label(i)
    "item #{i}" unless i.zero?
  end
end
totals = [1, 2, 3].map { |x| x * 2 }
puts <<~TEXT
  #{totals.sum} in all
TEXT
)";

// The style of every byte of `text` by the highlights, absent where none.
std::vector<std::optional<SyntaxHighlightStyle>> styles_by_byte(const std::vector<SyntaxHighlight>& highlights,
                                                                std::size_t len) {
  std::vector<std::optional<SyntaxHighlightStyle>> styles(len);
  for (const SyntaxHighlight& h : highlights) {
    for (std::size_t i = h.range.start; i < h.range.end; ++i) styles[i] = h.syntax_highlight_style;
  }
  return styles;
}

std::vector<SyntaxHighlight> full_highlight(const Syntax& syntax, std::string_view text) {
  const ropex::Ropex rope = ropex::Ropex::from(text);
  return detail::highlight_tree(syntax, rope, *detail::parse(syntax, rope), {0, text.size()});
}

// Most appends leave a construct unfinished, which can turn the whole tree
// into an error node and back; the items written before it keep their
// captures. The Rust source written twice has many such items before the
// end; in the other languages a line can still be continued by the next
// (a C declaration, a JavaScript call), a grammar's own scanner keeps state
// from line to line (heredocs), or a block opened by a word closes lines
// later.
TEST(HighlightCache, AGrowingBlockMatchesAFullHighlightAfterEveryAppend) {
  const auto map = new_syntax_map(light_syntax_theme());
  const std::string rust_twice = std::string(kRustSource) + std::string(kRustSource);
  for (const auto& [language, source] :
       {std::pair{"rust", kRustSource}, std::pair{"python", kPythonSource},
        std::pair{"rust", std::string_view(rust_twice)}, std::pair{"javascript", kJavaScriptSource},
        std::pair{"c", kCSource}, std::pair{"bash", kBashSource}, std::pair{"ruby", kRubySource}}) {
    const Syntax& syntax = map->at(language);
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
      SCOPED_TRACE(fmt::format("{} of {} bytes, seed {}", language, source.size(), seed));
      std::mt19937 random(seed);
      detail::HighlightCache cache;
      std::size_t len = 0;
      while (len < source.size()) {
        len = std::min(source.size(), len + std::uniform_int_distribution<std::size_t>(1, 40)(random));
        const std::string_view text = source.substr(0, len);
        const auto cached = cache.highlights(syntax, ropex::Ropex::from(text), {0, len});
        ASSERT_EQ(styles_by_byte(cached, len), styles_by_byte(full_highlight(syntax, text), len)) << "after " << len;
      }
    }
  }
}

// Applies an answer for what changed to the highlights held before it, after
// checking that it is one: it starts where a held highlight ends (or at 0)
// and its highlights start there or later.
void apply_tail(std::vector<SyntaxHighlight>& held, const SyntaxHighlightsTail& tail) {
  ASSERT_TRUE(tail.from == 0 || std::ranges::any_of(held, [&](const SyntaxHighlight& h) {
                return h.range.end == tail.from;
              }));
  ASSERT_TRUE(std::ranges::all_of(tail.highlights, [&](const SyntaxHighlight& h) {
    return h.range.start >= tail.from;
  }));
  std::erase_if(held, [&](const SyntaxHighlight& h) { return h.range.end > tail.from; });
  held.insert(held.end(), tail.highlights.begin(), tail.highlights.end());
}

// A block grown a piece at a time and asked for what changed: the earlier
// highlights that end by `from` and the new ones after it style every byte
// as a full highlight does, and once the block is long a piece restyles only
// the highlights of its end. A block the manager cannot relate to the
// caller's (another earlier length) is answered whole.
TEST(HighlightCache, APieceAppendedIsAnsweredFromWhereItChanged) {
  const auto map = new_syntax_map(light_syntax_theme());
  const Syntax& rust = map->at("rust");
  std::string source;
  for (int i = 0; i < 8; ++i) source += kRustSource;
  SyntaxManager manager = SyntaxManager::make(light_syntax_theme());
  std::size_t len = 200;
  std::vector<SyntaxHighlight> held =
      manager.syntax_highlights("rust", ropex::Ropex::from(source.substr(0, len)), {0, len});
  std::mt19937 random(7);
  while (len < source.size()) {
    const std::size_t known = len;
    len = std::min(source.size(), len + std::uniform_int_distribution<std::size_t>(1, 40)(random));
    SCOPED_TRACE(fmt::format("grown from {} to {}", known, len));
    const std::string_view text = std::string_view(source).substr(0, len);
    const auto ask = [&](std::size_t known_len) {
      return manager.syntax_highlights_after("rust", ropex::Ropex::from(text), known_len);
    };
    SyntaxHighlightsTail tail = ask(known);
    apply_tail(held, tail);
    // A parse that spent its budget goes on when asked again.
    std::size_t restyled = tail.highlights.size();
    while (!tail.complete) {
      tail = ask(len);
      apply_tail(held, tail);
      restyled += tail.highlights.size();
    }
    const std::vector<SyntaxHighlight> full = full_highlight(rust, text);
    ASSERT_EQ(styles_by_byte(held, len), styles_by_byte(full, len));
    if (len > source.size() / 2) {
      EXPECT_LT(restyled, full.size() / 4);
    }
  }

  const std::string_view grown = std::string_view(source).substr(0, 300);
  manager.syntax_highlights("rust", ropex::Ropex::from(grown.substr(0, 250)), {0, 250});
  const SyntaxHighlightsTail unrelated = manager.syntax_highlights_after("rust", ropex::Ropex::from(grown), 240);
  EXPECT_EQ(unrelated.from, 0u);
  EXPECT_EQ(styles_by_byte(unrelated.highlights, grown.size()), styles_by_byte(full_highlight(rust, grown), grown.size()));
}

// The languages the budgeted tests grow, Rust twice over so that its parse
// and its query outlast many budgets.
std::vector<std::pair<const char*, std::string_view>> budgeted_sources() {
  static const std::string rust_twice = std::string(kRustSource) + std::string(kRustSource);
  return {{"rust", rust_twice}, {"python", kPythonSource}, {"javascript", kJavaScriptSource},
          {"c", kCSource},       {"bash", kBashSource},     {"ruby", kRubySource}};
}

// Growing blocks whose parses and queries have no budget: every run stops
// at the runtime's first look at its progress. An answer that is not
// complete keeps the highlights the caller holds and leaves the new bytes
// unstyled; the next piece starts again from the last text finished; asking
// again for the same text goes on with the parse and then the query, which
// end as one parse giving what a parse from nothing gives, and a text
// finished is not parsed again. The grammars' own scanners (heredocs in Bash and Ruby, template
// strings in JavaScript) are stopped and resumed too.
TEST(HighlightCache, AParseOutOfBudgetKeepsTheLastGoodHighlightsAndGoesOnWhenAskedAgain) {
  constexpr detail::HighlightBudget kNone{.parse = {0}, .query = {0}};
  const auto map = new_syntax_map(light_syntax_theme());
  for (const auto& [language, source] : budgeted_sources()) {
    const Syntax& syntax = map->at(language);
    for (const unsigned seed : {1u, 2u}) {
      SCOPED_TRACE(fmt::format("{} of {} bytes, seed {}", language, source.size(), seed));
      std::mt19937 random(seed);
      detail::HighlightCache cache;
      std::size_t len = 0;
      std::vector<SyntaxHighlight> held;
      bool ran_out = false;
      while (len < source.size()) {
        const std::size_t known = len;
        len = std::min(source.size(), len + std::uniform_int_distribution<std::size_t>(1, 80)(random));
        const ropex::Ropex rope = ropex::Ropex::from(source.substr(0, len));
        const std::uint64_t parses = parse_count();
        SyntaxHighlightsTail tail = cache.highlights_after(syntax, rope, known, kNone);
        if (!tail.complete) {
          ran_out = true;
          ASSERT_TRUE(tail.highlights.empty()) << "after " << len;
          ASSERT_TRUE(tail.from == 0 || (!held.empty() && held.back().range.end == tail.from)) << "after " << len;
        }
        apply_tail(held, tail);
        // Every other piece is left unfinished when the next one comes.
        if (std::bernoulli_distribution(0.5)(random) && len < source.size()) continue;
        while (!tail.complete) {
          tail = cache.highlights_after(syntax, rope, len, kNone);
          apply_tail(held, tail);
        }
        EXPECT_EQ(parse_count(), parses + 1);
        ASSERT_EQ(styles_by_byte(held, len), styles_by_byte(full_highlight(syntax, source.substr(0, len)), len))
            << "after " << len;
        const std::uint64_t finished = parse_count();
        EXPECT_TRUE(cache.highlights_after(syntax, rope, len, kNone).complete);
        EXPECT_EQ(parse_count(), finished);
      }
      EXPECT_TRUE(ran_out);
    }
  }
}

// A query stopped by its budget goes on where it stopped: with the parse
// unlimited and the query stopping at its first look at its progress, a
// grown text takes several asks once the text is long, and the caller ends
// with the very highlights a cache without budgets gives it, in one ask.
TEST(HighlightCache, AQueryOutOfBudgetGoesOnWhenAskedAgainAndEndsAsOneWithout) {
  constexpr detail::HighlightBudget kQueryNone{.parse = detail::kNoWorkLimit, .query = {0}};
  const auto map = new_syntax_map(light_syntax_theme());
  for (const auto& [language, source] : budgeted_sources()) {
    const Syntax& syntax = map->at(language);
    SCOPED_TRACE(fmt::format("{} of {} bytes", language, source.size()));
    std::mt19937 random(3);
    detail::HighlightCache budgeted;
    detail::HighlightCache unlimited;
    std::vector<SyntaxHighlight> held;
    std::vector<SyntaxHighlight> expected;
    std::size_t len = 0;
    std::size_t most_asks = 0;
    while (len < source.size()) {
      const std::size_t known = len;
      len = std::min(source.size(), len + std::uniform_int_distribution<std::size_t>(1, 80)(random));
      const ropex::Ropex rope = ropex::Ropex::from(source.substr(0, len));
      const std::uint64_t parses = parse_count();
      SyntaxHighlightsTail tail = budgeted.highlights_after(syntax, rope, known, kQueryNone);
      // The parse ended at the first ask, whatever the query still had to do.
      EXPECT_EQ(parse_count(), parses + 1) << "after " << len;
      apply_tail(held, tail);
      std::size_t asks = 1;
      for (; !tail.complete; ++asks) {
        ASSERT_TRUE(tail.highlights.empty()) << "after " << len;
        tail = budgeted.highlights_after(syntax, rope, len, kQueryNone);
        apply_tail(held, tail);
      }
      EXPECT_EQ(parse_count(), parses + 1) << "after " << len;
      most_asks = std::max(most_asks, asks);
      const SyntaxHighlightsTail whole = unlimited.highlights_after(syntax, rope, known, detail::HighlightCache::kNoLimit);
      ASSERT_TRUE(whole.complete);
      apply_tail(expected, whole);
      ASSERT_EQ(held, expected) << "after " << len;
    }
    EXPECT_GT(most_asks, 1u);
  }
}

// Asked for whole highlights, a text whose parse spent its budget is parsed
// to its end.
TEST(HighlightCache, AWholeAnswerFinishesAParseThatSpentItsBudget) {
  const auto map = new_syntax_map(light_syntax_theme());
  const Syntax& rust = map->at("rust");
  const std::string source = std::string(kRustSource) + std::string(kRustSource);
  const std::string_view text(source);
  detail::HighlightCache cache;
  cache.highlights(rust, ropex::Ropex::from(text.substr(0, 100)), {0, 100});
  const ropex::Ropex rope = ropex::Ropex::from(text);
  ASSERT_FALSE(cache.highlights_after(rust, rope, 100, detail::HighlightBudget{.parse = {0}, .query = {0}}).complete);
  EXPECT_EQ(styles_by_byte(cache.highlights(rust, rope, {0, text.size()}), text.size()),
            styles_by_byte(full_highlight(rust, text), text.size()));
  EXPECT_TRUE(cache.highlights_after(rust, rope, text.size(), detail::HighlightBudget{.parse = {0}, .query = {0}}).complete);
}

TEST(HighlightCache, AnUnchangedBlockIsAnsweredWithoutParsing) {
  SyntaxManager manager = SyntaxManager::make(light_syntax_theme());
  const ropex::Ropex rope = ropex::Ropex::from(kRustSource);
  const xstd::Range whole{0, kRustSource.size()};
  const auto first = manager.syntax_highlights("rust", rope, whole);
  const std::uint64_t parses = parse_count();
  EXPECT_EQ(manager.syntax_highlights("rust", ropex::Ropex::from(kRustSource), whole), first);
  EXPECT_EQ(parse_count(), parses);

  // Another language or range is another question.
  manager.syntax_highlights("c", rope, whole);
  manager.syntax_highlights("rust", rope, {10, kRustSource.size()});
  EXPECT_EQ(parse_count(), parses + 2);
}

// A theme switch restyles what is remembered: no parse, and every byte gets
// what a full highlight under the new theme gives it, for a block highlighted
// whole, one asked from an offset, and one grown by appends before the switch
// and after it.
TEST(HighlightCache, AThemeSwitchRestylesWithoutParsing) {
  const auto dark = new_syntax_map(dark_syntax_theme());
  for (const auto& [language, source] : {std::pair{"rust", kRustSource}, std::pair{"python", kPythonSource}}) {
    SCOPED_TRACE(language);
    const std::string_view half = source.substr(0, source.size() / 2);
    const ropex::Ropex whole = ropex::Ropex::from(source);
    const ropex::Ropex grown = ropex::Ropex::from(half);
    const xstd::Range tail{10, source.size()};

    SyntaxManager manager = SyntaxManager::make(light_syntax_theme());
    const auto light_whole = manager.syntax_highlights(language, whole, {0, source.size()});
    manager.syntax_highlights(language, whole, tail);
    manager.syntax_highlights(language, ropex::Ropex::from(half.substr(0, 40)), {0, 40});
    manager.syntax_highlights(language, grown, {0, half.size()});

    const std::uint64_t parses = parse_count();
    manager.set_syntax_theme_(dark_syntax_theme());
    const auto dark_whole = manager.syntax_highlights(language, whole, {0, source.size()});
    const auto dark_tail = manager.syntax_highlights(language, whole, tail);
    const auto dark_half = manager.syntax_highlights(language, grown, {0, half.size()});
    EXPECT_EQ(parse_count(), parses);

    const Syntax& syntax = dark->at(language);
    EXPECT_NE(dark_whole, light_whole);
    EXPECT_EQ(dark_whole, full_highlight(syntax, source));
    EXPECT_EQ(dark_tail, detail::highlight_tree(syntax, whole, *detail::parse(syntax, whole), tail));
    EXPECT_EQ(styles_by_byte(dark_half, half.size()), styles_by_byte(full_highlight(syntax, half), half.size()));

    // The block grown under the light theme goes on growing under the dark one.
    const std::string_view more = source.substr(0, half.size() + 60);
    EXPECT_EQ(styles_by_byte(manager.syntax_highlights(language, ropex::Ropex::from(more), {0, more.size()}),
                             more.size()),
              styles_by_byte(full_highlight(syntax, more), more.size()));
  }
}

TEST(HighlightCache, TheLeastRecentlyUsedGoesFirstWhenOverBudget) {
  const auto map = new_syntax_map(light_syntax_theme());
  const Syntax& rust = map->at("rust");
  const std::string a = "// a\n" + std::string(kRustSource.substr(0, 1000));
  const std::string b = "// b\n" + std::string(kRustSource.substr(0, 1000));
  const std::string c = "// c\n" + std::string(kRustSource.substr(0, 1000));
  detail::HighlightCache probe;
  probe.highlights(rust, ropex::Ropex::from(a), {0, a.size()});
  detail::HighlightCache cache(probe.bytes() * 5 / 2);  // room for two such entries
  const auto ask = [&](const std::string& text) {
    const std::uint64_t before = parse_count();
    cache.highlights(rust, ropex::Ropex::from(text), {0, text.size()});
    return parse_count() - before;  // 1: parsed, 0: remembered
  };
  EXPECT_EQ(ask(a), 1u);
  EXPECT_EQ(ask(b), 1u);
  EXPECT_EQ(ask(a), 0u);
  EXPECT_EQ(ask(c), 1u);  // b, used least lately, is forgotten
  EXPECT_EQ(ask(a), 0u);
  EXPECT_EQ(ask(b), 1u);
}

}  // namespace
}  // namespace syntax
