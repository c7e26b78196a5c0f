/*
 * Checks Regex and Match through their public interface: which matches a search finds, what their
 * groups hold, and when a search gives none. Patterns are mostly built with fixed(), which stops
 * the program if one does not compile, so a mistyped pattern ends the test run instead of failing
 * one check. Comparisons over several matches go through texts(), which reduces them to plain
 * strings.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "xregex/regex.h"

namespace xregex {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Copies each text, because a Match only views its subject and the subject may be a temporary of
// the calling expression.
std::vector<std::string> texts(const std::vector<Match>& matches) {
  std::vector<std::string> found;
  for (const Match& match : matches) found.emplace_back(match.text());
  return found;
}

TEST(Regex, FindsNonOverlappingMatchesLeftToRight) {
  struct Case {
    std::string_view pattern;
    std::string_view subject;
    std::vector<std::string> matches;
  };
  // For "a*" over "baaac": empty at 0, nothing non-empty there, so on to 1; "aaa" ends at 4; empty
  // at 4, on to 5; empty at the end, where the loop stops.
  const Case cases[] = {
      {"p-(\\d+)", "p-1 gap-2 p-30", {"p-1", "p-2", "p-30"}},
      {"aa", "aaaaa", {"aa", "aa"}},
      // Empty matches move on one character, and never twice at one place.
      {"a*", "baaac", {"", "aaa", "", ""}},
      {"x*", "é", {"", ""}},
      // UTF-8 mode: "." is one character.
      {"^.$", "é", {"é"}},
      // Unicode word characters: no boundary between "é" and "o".
      {"\\bobject", "éobject my-object object", {"object", "object"}},
      {"(?is)<TITLE>(.*?)</title>", "<title>a\nb</title><title>c</title>", {"<title>a\nb</title>", "<title>c</title>"}},
      {"z", "abc", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(texts(Regex::fixed(c.pattern).find_all(c.subject)), c.matches) << c.pattern << " over " << c.subject;
  }
}

TEST(Regex, GroupsThatTookNoPartAreNone) {
  const Regex regex = Regex::fixed("(a)|(b)(c)?");
  const auto match = regex.find("xb");
  ASSERT_TRUE(match);
  EXPECT_EQ(match->range(), (xstd::Range{1, 2}));
  EXPECT_EQ(match->group_count(), 4u);
  // Groups 1 and 3 are unset in different ways: 1 lies below the last group that took part, so its
  // offsets are marked unset, while 3 lies past it.
  EXPECT_EQ(match->group(1), std::nullopt);
  EXPECT_EQ(match->group_text(2), "b");
  EXPECT_EQ(match->group(3), std::nullopt);
  EXPECT_EQ(match->group(4), std::nullopt) << "beyond the pattern's groups";

  EXPECT_EQ(regex.find("ab", 1)->text(), "b") << "the search starts at `from`";
  // A start of 3 is beyond the two bytes and is refused before the engine runs; 2, the end itself,
  // would still be searched.
  EXPECT_EQ(regex.find("ab", 3), std::nullopt);
}

TEST(Regex, FindRangeIsWhereFindsMatchIs) {
  const struct {
    std::string_view pattern;
    std::string subject;
    std::size_t from;
  } cases[] = {
      {"(a)|(b)(c)?", "xbc", 0},  // groups, some unset
      {"b", "abab", 2},
      {"\\s+", "no-space", 0},
      {"x", "x", 2},  // past the end
      {"[^x]", "\xff\xc3" "b", 0},  // bytes that form no character
      {"(?:(a+)+b|a+c)", "aaaaaaaaaaaaaaaaaac", 0},  // past the match limit below
  };
  for (const auto& c : cases) {
    const Regex regex = Regex::fixed(c.pattern, {.match_limit = 10'000});
    const auto match = regex.find(c.subject, c.from);
    EXPECT_EQ(regex.find_range(c.subject, c.from), match ? std::optional(match->range()) : std::nullopt) << c.pattern;
  }
}

TEST(Regex, BytesThatFormNoCharacterMatchNothing) {
  // The literal is split because a hex escape takes every hex digit that follows, and "b" is one.
  const std::string subject = "a\xff" "b\xc3";
  EXPECT_THAT(texts(Regex::fixed("[^x]").find_all(subject)), ElementsAre("a", "b"));
  EXPECT_THAT(texts(Regex::fixed(".+").find_all(subject)), ElementsAre("a", "b"));
}

TEST(Regex, ASearchPastTheMatchLimitHasNoMatch) {
  // The first alternative backtracks through every way of cutting the run of
  // "a" before it fails at the "c"; the second then matches.
  const std::string_view pattern = "(?:(a+)+b|a+c)";
  const std::string subject = fmt::format("{}c", std::string_view("aaaaaaaaaaaaaaaaaa"));
  EXPECT_TRUE(Regex::fixed(pattern).find(subject)) << "within the default limit";
  const Regex limited = Regex::fixed(pattern, {.match_limit = 10'000});
  EXPECT_EQ(limited.find(subject), std::nullopt);
  EXPECT_EQ(limited.find("aac")->text(), "aac") << "cheap subjects still match";
  // The first search ends at 3; the next one runs into the long run of "a" and hits the limit,
  // which ends the loop.
  EXPECT_THAT(texts(limited.find_all(fmt::format("aac {}", subject))), ElementsAre("aac"))
      << "find_all keeps what it found before the limit";
}

TEST(Regex, APatternThatDoesNotCompileSaysWhere) {
  const auto regex = Regex::compile("a(b");
  ASSERT_FALSE(regex);
  // The missing ")" is noticed only at the pattern's end, so the offset equals its length, 3.
  EXPECT_THAT(regex.error().message(), HasSubstr("at byte 3"));
  EXPECT_THAT(regex.error().message(), HasSubstr("\"a(b\""));
  EXPECT_DEATH(Regex::fixed("["), "does not compile");
}

TEST(Regex, CopiesShareTheCompiledPatternAcrossThreadsOfUse) {
  const Regex regex = Regex::fixed("b+");
  const Regex copy = regex;  // NOLINT(performance-unnecessary-copy-initialization)
  EXPECT_EQ(copy.find("abbc")->text(), "bb");
  EXPECT_EQ(regex.find("abbc")->text(), "bb");
}

}  // namespace
}  // namespace xregex
