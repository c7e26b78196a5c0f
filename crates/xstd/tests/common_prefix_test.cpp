/*
 * Tests the length of the common prefix of two texts, mostly around the edges of 4096-byte blocks,
 * where a comparison by blocks could miscount.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "xstd/common_prefix.h"

namespace xstd {
namespace {

TEST(CommonPrefixBytes, CountsTheBytesBothBeginWithAcrossBlockEdges) {
  // Texts of several blocks, so that a difference falls inside the first
  // block, on a block's edge, just after one and in the bytes past the last
  // whole block.
  const std::string base = [] {
    std::string text;
    // The letters repeat every 23 bytes, and 4096 leaves a remainder of 2 when divided by 23, so
    // neighbouring blocks differ and comparing the wrong ones would show.
    for (std::size_t i = 0; text.size() < 3 * 4096 + 100; ++i) text += static_cast<char>('a' + i % 23);
    return text;
  }();
  const auto changed_at = [&](std::size_t at) {
    std::string text = base;
    // '#' lies outside the letters 'a' to 'w' of the base, so the change is a difference at any
    // position.
    text[at] = '#';
    return text;
  };
  struct Case {
    std::string_view name;
    std::string a;
    std::string b;
    std::size_t expected;
  };
  // The base has 3 * 4096 + 100 = 12388 bytes, so position 12338 falls in the 100 bytes after the
  // third block.
  const Case cases[] = {
      {"both empty", "", "", 0},
      {"one empty", "", base, 0},
      {"equal", base, std::string(base), base.size()},
      {"one grown from the other", base.substr(0, 5000), base, 5000},
      {"differs at the first byte", changed_at(0), base, 0},
      {"differs inside the first block", changed_at(17), base, 17},
      {"differs at a block's last byte", changed_at(4095), base, 4095},
      {"differs at a block's first byte", changed_at(4096), base, 4096},
      {"differs past the last whole block", changed_at(3 * 4096 + 50), base, 3 * 4096 + 50},
      {"differs at the last byte", changed_at(base.size() - 1), base, base.size() - 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(common_prefix_bytes(c.a, c.b), c.expected) << c.name;
    // The result must not depend on which argument is shorter or holds the change.
    EXPECT_EQ(common_prefix_bytes(c.b, c.a), c.expected) << c.name << ", the other way round";
  }
}

// Both views start at the same address here, so a shortcut for equal pointers must still stop at
// the shorter length: 4, not 16.
TEST(CommonPrefixBytes, TheSameBytesInMemoryAreAlikeUpToTheShorterView) {
  const std::string text = "a streamed reply";
  const std::string_view whole = text;
  EXPECT_EQ(common_prefix_bytes(whole, whole), whole.size());
  EXPECT_EQ(common_prefix_bytes(whole.substr(0, 4), whole), 4u);
}

}  // namespace
}  // namespace xstd
