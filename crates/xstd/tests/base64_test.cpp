/*
 * Pins down the base64 reader and writer with tables of cases: what encodes must decode to the
 * same bytes, and each malformed text must fail with an exact message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xstd/base64.h"

namespace xstd::base64 {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64, EncodesAndDecodesWithCanonicalPadding) {
  struct Case {
    std::string_view bytes;
    std::string_view text;
  };
  // The pairs cover all three padding lengths, the symbols '/' and '+', and NUL bytes, whose view
  // needs an explicit length because a plain literal would end at the first NUL.
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xFF\xFE", "//4="},
      {"\xFB\xEF", "++8="},
      {std::string_view("\0\0\0", 3), "AAAA"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode(c.bytes), c.text);
    auto decoded = decode(c.text);
    // The streamed part runs only when the assertion fails, so error() is not called on a value.
    ASSERT_TRUE(decoded) << c.text << ": " << decoded.error().message();
    EXPECT_EQ(*decoded, bytes_of(c.bytes)) << c.text;
  }
  const std::vector<std::uint8_t> all = [] {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
    return bytes;
  }();
  EXPECT_EQ(decode(encode(all)), all);
}

TEST(Base64, DecodingRejectsWhatIsNotCanonical) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  // The last symbol before padding may carry no stray bits. "Zg==" ends in g = 100000, whose low
  // four bits are unused and zero; h = 100001 sets one of them, so "Zh==" is rejected.
  const Case cases[] = {
      {"Zm9v YmFy", "Invalid symbol 32, offset 4."},
      {"Zm9vYmFy\n", "Invalid symbol 10, offset 8."},
      {"Zm9-", "Invalid symbol 45, offset 3."},
      {"Zm9_", "Invalid symbol 95, offset 3."},
      {"Zg==Zg==", "Invalid symbol 61, offset 2."},
      {"Zg", "Invalid padding"},
      {"Zg=", "Invalid padding"},
      {"Zg===", "Invalid padding"},
      {"Zm9v=", "Invalid padding"},
      {"Zm8", "Invalid padding"},
      {"Z===", "Invalid input length."},
      {"Zm9vY", "Invalid input length."},
      {"Zh==", "Invalid last symbol 104, offset 1."},
      {"Zm9=", "Invalid last symbol 57, offset 2."},
  };
  for (const auto& c : cases) {
    auto decoded = decode(c.text);
    ASSERT_FALSE(decoded) << c.text;
    EXPECT_EQ(decoded.error().message(), c.message) << c.text;
  }
}

}  // namespace
}  // namespace xstd::base64
