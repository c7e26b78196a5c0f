#include <gtest/gtest.h>

#include <set>
#include <string>

#include "xstd/sea_hash.h"

namespace xstd {
namespace {

TEST(SeaHash, MatchesThePublishedValue) {
  EXPECT_EQ(sea_hash("to be or not to be"), 1988685042348123509u);
  EXPECT_NE(sea_hash("to be or not to be", {1, 2, 3, 4}), 1988685042348123509u);
}

// Every length and every byte position reaches the result: the lanes, the
// zero-padded last word and the length are all mixed in.
TEST(SeaHash, EveryByteAndTheLengthCount) {
  std::set<std::uint64_t> seen;
  for (std::size_t length = 0; length <= 72; ++length) {
    const std::string zeros(length, '\0');
    EXPECT_TRUE(seen.insert(sea_hash(zeros)).second) << "zeros of length " << length;
    for (std::size_t at = 0; at < length; ++at) {
      std::string changed = zeros;
      changed[at] = '\x01';
      EXPECT_NE(sea_hash(changed), sea_hash(zeros)) << "byte " << at << " of " << length;
    }
  }
}

}  // namespace
}  // namespace xstd
