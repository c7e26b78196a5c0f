/*
 * Scores short patterns against texts and checks three things: whether the pattern matches, which
 * of two texts ranks higher, and the exact points given. A score is an optional, empty when the
 * pattern's characters do not occur in order in the text, so a match worth 0 differs from no
 * match. The table tests build a fresh matcher for each row, which keeps one row's working state
 * out of the next; reuse has a test of its own.
 */
#include "xstd/fuzzy.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace xstd::fuzzy {
namespace {

struct MatchCase {
  std::string_view label;
  std::string_view text;
  std::string_view pattern;
  bool matches;
};

TEST(Fuzzy, WhatMatches) {
  const MatchCase cases[] = {
      {"empty pattern", "anything", "", true},
      {"empty pattern, empty text", "", "", true},
      {"subsequence", "Translate to French", "tlf", true},
      {"order matters", "abc", "cb", false},
      {"longer than the text", "ab", "abc", false},
      {"lower case finds capitals", "WRITE A POEM", "poem", true},
      {"an ASCII capital respects case", "write a poem", "Poem", false},
      {"an ASCII capital finds its own case", "Write a Poem", "Poem", true},
      {"an accented capital ignores case", "élan", "Élan", true},
      {"accented lower finds accented capital", "ÉLAN", "élan", true},
      {"accents are letters of their own", "elan", "élan", false},
      {"an accented letter is not its base letter", "élan", "elan", false},
      {"a character outside ASCII folds into ASCII", "\u212A" "elvin", "kelvin", true},
      {"blank pattern needs a blank", "Act", " ", false},
      {"blank pattern finds a blank", "Act as", " ", true},
      {"invalid bytes match themselves", "a\xff" "b", "\xff", true},
      {"invalid byte is no letter", "ab", "\xff", false},
  };
  for (const auto& c : cases) {
    Matcher matcher;
    EXPECT_EQ(matcher.score(c.text, c.pattern).has_value(), c.matches) << c.label;
  }
}

TEST(Fuzzy, EmptyPatternScoresZero) {
  Matcher matcher;
  // Comparing the optional with 0 checks two things at once, since an empty optional equals no
  // number.
  EXPECT_EQ(matcher.score("Some name", ""), 0);
}

struct RankCase {
  std::string_view label;
  std::string_view pattern;
  std::string_view better;
  std::string_view worse;
};

TEST(Fuzzy, WhatRanksHigher) {
  const RankCase cases[] = {
      {"consecutive over scattered", "ab", "xxabxx", "xaxxbx"},
      {"word start over middle", "p", "pet", "spa"},
      {"after a delimiter over middle", "b", "a-b", "abx"},
      {"camel hump over middle", "b", "aBc", "abc"},
      {"short gap over long gap", "ac", "abc", "abbbbc"},
      {"own case over other case", "ab", "ab", "AB"},
      {"first character at the start", "t", "tx", "xt"},
  };
  for (const auto& c : cases) {
    Matcher matcher;
    const auto better = matcher.score(c.better, c.pattern);
    const auto worse = matcher.score(c.worse, c.pattern);
    // Both texts have to match before the scores are dereferenced; the assertion ends the test at
    // the first row where one does not.
    ASSERT_TRUE(better && worse) << c.label;
    EXPECT_GT(*better, *worse) << c.label;
  }
}

TEST(Fuzzy, ScoresFollowTheSettings) {
  // One character at the text's start: match + head bonus, counted twice.
  Matcher matcher;
  EXPECT_EQ(matcher.score("a", "a"), 16 + 8 * 2);
  // "ab" at the start: the second carries the run's head bonus.
  EXPECT_EQ(matcher.score("ab", "ab"), (16 + 8 * 2) + (16 + 8));
  // A gap of three: start -3, then -1 twice; "c" sits mid-word.
  EXPECT_EQ(matcher.score("axxxc", "ac"), (16 + 8 * 2) + (-3 - 1 - 1) + 16);
  // Case ignored, other case: the penalty.
  EXPECT_EQ(matcher.score("A", "a"), 16 - 2 + 8 * 2);
  // The default settings let a lower-case pattern find a capital at a penalty of 2; with Respect
  // the same pair is no match.
  Matcher respecting({.case_matching = CaseMatching::Respect});
  EXPECT_FALSE(respecting.score("A", "a"));
}

TEST(Fuzzy, TextBeforeTheFirstMatchAndAfterTheLastCostsNothing) {
  struct Case {
    std::string_view label;
    std::string_view text;
    std::string_view pattern;
    std::int64_t score;
  };
  // The best placement counts, not the first one found. In "xaxab" the early "a" would give 16 - 4
  // + 16 = 28, while the adjacent pair gives 16 + 16 + 4 = 36.
  const Case cases[] = {
      {"mid-word, a gap of two between", "xxaxxbxx", "ab", 16 + (-3 - 1) + 16},
      {"the consecutive pair after a lone first character", "xaxab", "ab", 16 + 16 + 4},
      {"a last character before the first", "bxab", "ab", 16 + 16 + 4},
      {"a first character after the last", "abxa", "ab", (16 + 8 * 2) + (16 + 8)},
  };
  for (const Case& c : cases) {
    Matcher matcher;
    EXPECT_EQ(matcher.score(c.text, c.pattern), c.score) << c.label;
  }
}

TEST(Fuzzy, AMatcherIsReusable) {
  Matcher matcher;
  const auto first = matcher.score("Translate to French", "french");
  // A failed match between two equal calls would show working state left behind, as a changed
  // second score.
  EXPECT_FALSE(matcher.score("abc", "french"));
  EXPECT_EQ(matcher.score("Translate to French", "french"), first);
}

}  // namespace
}  // namespace xstd::fuzzy
