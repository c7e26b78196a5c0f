#include <gtest/gtest.h>

#include <string_view>

#include "xstd/white_space.h"

namespace xstd {
namespace {

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {" \t\r\n key \n", "key"},
      {"a b", "a b"},
      // No-break space, ideographic space, line separator: white space too.
      {"\xC2\xA0key\xE3\x80\x80", "key"},
      {"\xE2\x80\xA8", ""},
      // A zero-width space is not white space.
      {"\xE2\x80\x8Bkey", "\xE2\x80\x8Bkey"},
      // A byte that is no UTF-8 stays.
      {" \xFF ", "\xFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(trim_white_space(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace xstd
