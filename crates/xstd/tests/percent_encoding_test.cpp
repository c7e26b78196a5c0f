/*
 * Checks percent encoding and decoding byte by byte. Encoding escapes the bytes outside letters,
 * digits and "-._~", so a two-byte character gives two escapes and a space gives %20. Decoding
 * accepts hex digits in either case, leaves "+" alone and copies incomplete or malformed escapes
 * through.
 */
#include <gtest/gtest.h>

#include "xstd/percent_encoding.h"

namespace xstd::percent_encoding {
namespace {

TEST(PercentEncoding, KeepsOnlyTheUnreservedCharacters) {
  EXPECT_EQ(encode("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(encode("rust lang?q=1&x=a+b/c"), "rust%20lang%3Fq%3D1%26x%3Da%2Bb%2Fc");
  EXPECT_EQ(encode("caf\xC3\xA9 \xF0\x9F\x98\x80"), "caf%C3%A9%20%F0%9F%98%80");
  // The explicit length keeps the NUL byte, where a plain literal would end.
  EXPECT_EQ(encode(std::string_view("\0\x7F", 2)), "%00%7F");
}

TEST(PercentEncoding, DecodesOnlyCompleteEscapes) {
  struct Case {
    std::string_view text;
    std::string_view decoded;
  };
  const Case cases[] = {
      {"https%3A%2F%2Fexample.com%2Fa%20b", "https://example.com/a b"},
      {"%c3%A9", "\xC3\xA9"},
      {"100%25", "100%"},
      {"a+b", "a+b"},
      {"%", "%"},
      {"50%", "50%"},
      {"%4", "%4"},
      {"%zz%41", "%zzA"},
      {"%FF", "\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.text), c.decoded) << c.text;
}

}  // namespace
}  // namespace xstd::percent_encoding
