#include <gtest/gtest.h>

#include <string_view>

#include "xstd/shared_string.h"
#include "xstd/string_ix.h"
#include "xstd/string_utf.h"

namespace xstd {

void PrintTo(Range range, std::ostream* out) { *out << range.start << ".." << range.end; }

namespace {

// e + COMBINING ACUTE ACCENT, then x: clusters start at 0 and 3.
constexpr std::string_view kAccented = "e\xCC\x81x";
// REGIONAL INDICATOR U + S: one flag, 8 bytes.
constexpr std::string_view kFlag = "\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8";
// a, U+1F600 (4 bytes, 2 UTF-16 units), b.
constexpr std::string_view kEmoji = "a\xF0\x9F\x98\x80"
                                    "b";

struct Step {
  std::string_view text;
  std::size_t from;
  std::size_t next;
  std::size_t previous;
};

TEST(GraphemeSteps, MoveByWholeClusters) {
  // Two flags, then a family emoji joined by zero-width joiners (man ZWJ woman
  // ZWJ girl, 18 bytes), then a Devanagari syllable with a spacing vowel sign
  // (KA + VOWEL SIGN AA, 6 bytes) and a Hangul syllable spelled in jamo (9 bytes).
  constexpr std::string_view kTwoFlags = "\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8\xF0\x9F\x87\xAC\xF0\x9F\x87\xA7";
  constexpr std::string_view kFamily = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  constexpr std::string_view kSpacingMark = "\xE0\xA4\x95\xE0\xA4\xBE"
                                            "z";
  constexpr std::string_view kJamo = "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8"
                                     "z";
  const Step steps[] = {
      {"", 0, 0, 0},
      {"", 5, 0, 0},
      {kAccented, 0, 3, 0},
      {kAccented, 1, 3, 0},
      {kAccented, 2, 3, 0},
      {kAccented, 3, 4, 0},
      {kAccented, 4, 4, 3},
      {kFlag, 0, 8, 0},
      {kFlag, 8, 8, 0},
      {kFlag, 3, 8, 0},
      {kFlag, 100, 8, 0},
      {kTwoFlags, 0, 8, 0},
      {kTwoFlags, 8, 16, 0},
      {kTwoFlags, 16, 16, 8},
      {kTwoFlags, 12, 16, 8},
      {kTwoFlags, 100, 16, 8},
      {kFamily, 0, 18, 0},
      {kFamily, 18, 18, 0},
      {kSpacingMark, 0, 6, 0},
      {kSpacingMark, 6, 7, 0},
      {kJamo, 0, 9, 0},
      {kJamo, 10, 10, 9},
      {kEmoji, 1, 5, 0},
      {kEmoji, 5, 6, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::Message() << "text of " << step.text.size() << " bytes from " << step.from);
    EXPECT_EQ(next_utf8_ix(step.text, step.from), step.next);
    EXPECT_EQ(previous_utf8_ix(step.text, step.from), step.previous);
  }
}

TEST(GraphemeSteps, WorkOnSharedStringsAndStepOverInvalidBytesOneByOne) {
  const SharedString text(kAccented);
  EXPECT_EQ(next_utf8_ix(text, 0), 3u);
  EXPECT_EQ(previous_utf8_ix(text, 4), 3u);

  constexpr std::string_view kBroken = "a\xFF\xFE"
                                       "b";
  EXPECT_EQ(next_utf8_ix(kBroken, 1), 2u);
  EXPECT_EQ(previous_utf8_ix(kBroken, 3), 2u);
}

struct Conversion {
  std::string_view text;
  Range from;
  Range to;
};

TEST(Utf16Ranges, FromUtf8RoundsBoundsInsideACharacterUp) {
  const Conversion conversions[] = {
      {kEmoji, {0, 6}, {0, 4}},
      {kEmoji, {1, 5}, {1, 3}},
      {kEmoji, {2, 2}, {3, 3}},
      {kEmoji, {1, 4}, {1, 3}},
      {kEmoji, {5, 100}, {3, 4}},
      {kEmoji, {3, 1}, {3, 1}},  // a reversed range converts bound by bound
      {kAccented, {1, 3}, {1, 2}},
      {"", {0, 7}, {0, 0}},
  };
  for (const Conversion& c : conversions) {
    SCOPED_TRACE(::testing::Message() << c.from.start << ".." << c.from.end);
    EXPECT_EQ(utf16_range_from_utf8_range(c.text, c.from), c.to);
  }
}

TEST(Utf16Ranges, ToUtf8RoundsBoundsInsideASurrogatePairUp) {
  const Conversion conversions[] = {
      {kEmoji, {0, 4}, {0, 6}},
      {kEmoji, {1, 3}, {1, 5}},
      {kEmoji, {2, 3}, {5, 5}},  // 2 is between the emoji's two halves
      {kEmoji, {0, 100}, {0, 6}},
      {kAccented, {1, 2}, {1, 3}},
      {"\xC3\xA9\xE2\x82\xAC", {1, 2}, {2, 5}},  // é (2 bytes), € (3 bytes)
      {"", {3, 4}, {0, 0}},
  };
  for (const Conversion& c : conversions) {
    SCOPED_TRACE(::testing::Message() << c.from.start << ".." << c.from.end);
    EXPECT_EQ(utf8_range_from_utf16_range(c.text, c.from), c.to);
  }
}

}  // namespace
}  // namespace xstd
