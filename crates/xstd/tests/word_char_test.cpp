#include <gtest/gtest.h>

#include "xstd/xtext/word_char.h"

namespace xstd::xtext {
namespace {

TEST(IsWordChar, FollowsTheTable) {
  const char32_t words[] = {U'0', U'9', U'A', U'Z', U'a', U'z', U'#', U'$', U'%', U'\'', U',', U'-', U'.',
                            U':', U'=', U'@', U'^', U'_', U'~', 0x00C0, 0x00D7, 0x00E9, 0x00F7, 0x024F,
                            0x0400, 0x0416, 0x04FF, 0x22EF};
  for (const char32_t c : words) EXPECT_TRUE(is_word_char(c)) << "U+" << std::hex << static_cast<unsigned>(c);

  const char32_t others[] = {U' ', U'\t', U'/', U'(', U')', U'"', U';', U'!', U'?', U'[', U'`', U'+',
                             0x00BF, 0x0250, 0x03B1, 0x03FF, 0x0500, 0x2192, 0x22EE, 0x4E2D, 0x1F600};
  for (const char32_t c : others) EXPECT_FALSE(is_word_char(c)) << "U+" << std::hex << static_cast<unsigned>(c);
}

}  // namespace
}  // namespace xstd::xtext
