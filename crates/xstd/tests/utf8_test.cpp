#include <gtest/gtest.h>

#include "xstd/utf8.h"

namespace xstd::utf8 {
namespace {

constexpr std::string_view fffd = "\xEF\xBF\xBD";

std::string replaced(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += fffd;
  return out;
}

TEST(Utf8, ReplacesEachMaximalInvalidSubsequenceOnce) {
  struct Case {
    std::string_view bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"a\x80" "b", "a" + replaced(1) + "b"},
      {"\xF0\x9F\x98" "A", replaced(1) + "A"},   // a truncated character counts once
      {"\xE2\x82", replaced(1)},                 // also at the end
      {"\xC0\x80", replaced(2)},                 // never a lead byte
      {"\xE0\x80\x80", replaced(3)},             // overlong
      {"\xED\xA0\x80", replaced(3)},             // surrogate
      {"\xF4\x90\x80\x80", replaced(4)},         // above U+10FFFF
      {"\xF5\x80", replaced(2)},
      {"\xFF\xFE", replaced(2)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lossy(c.bytes), c.expected);
    EXPECT_EQ(is_valid(c.bytes), c.bytes == c.expected);
  }
}

TEST(Utf8, ValidationSaysWhereTheBytesGoWrong) {
  EXPECT_EQ(validate("ok \xC3\xA9").value(), "ok \xC3\xA9");
  EXPECT_EQ(validate("ab\xFF" "cd").error().message(), "invalid utf-8 sequence of 1 bytes from index 2");
  EXPECT_EQ(validate("\xE2\x82x").error().message(), "invalid utf-8 sequence of 2 bytes from index 0");
  EXPECT_EQ(validate("ab\xE2\x82").error().message(), "incomplete utf-8 byte sequence from index 2");
  EXPECT_EQ(valid_up_to("abc\xC3"), 3u);
}

TEST(Utf8, AppendsEachScalarInItsShortestForm) {
  std::string out;
  for (const char32_t code : {U'A', U'\u00e9', U'\u20ac', U'\U0001d11e'}) append(out, code);
  EXPECT_EQ(out, "A\u00e9\u20ac\U0001d11e");
  EXPECT_TRUE(is_valid(out));
}

TEST(Utf8, PiecesAgreeWithTheWholeWhereverTheyAreCut) {
  const std::string_view samples[] = {
      "plain",
      "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 mixed",
      "ends inside \xF0\x9F\x98",
      "a\x80" "b",
      "\xE0\x80\x80 overlong",
      "\xED\xA0\x80 surrogate",
      "\xF4\x90\x80\x80 too high",
      "\xE2\x82x broken in the middle",
      "\xC3",
      "",
  };
  for (const std::string_view bytes : samples) {
    // Two cuts anywhere, empty pieces included.
    for (std::size_t first = 0; first <= bytes.size(); ++first) {
      for (std::size_t second = first; second <= bytes.size(); ++second) {
        StreamValidator text;
        text.feed(bytes.substr(0, first));
        text.feed(bytes.substr(first, second - first));
        text.feed(bytes.substr(second));
        EXPECT_EQ(text.is_valid(), is_valid(bytes))
            << ::testing::PrintToString(bytes) << " cut at " << first << " and " << second;
      }
    }
  }
}

TEST(Utf8, APieceAfterAnInvalidOneChangesNothing) {
  StreamValidator text;
  EXPECT_TRUE(text.feed("ok \xE2"));
  EXPECT_FALSE(text.feed("\x28 not a continuation"));
  EXPECT_FALSE(text.feed("fine again"));
  EXPECT_FALSE(text.is_valid());
}

}  // namespace
}  // namespace xstd::utf8
