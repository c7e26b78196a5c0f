// The index list a frame extends from the last frame's: the prefix it keeps
// reads as it did, shared where it lies in the shared head, and the ranges
// after it are the new ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "headless/rich_text/rich_text_range_list.h"

namespace headless::rich_text {
namespace range_list_test {
namespace {

// Ranges whose start is `first`, `first + 1`, … (their ends one further).
std::vector<RichTextRange> ranges(std::size_t first, std::size_t count) {
  std::vector<RichTextRange> made;
  for (std::size_t ix = first; ix < first + count; ++ix) made.push_back({{ix, ix}, {ix + 1, ix + 1}});
  return made;
}

std::vector<RichTextRange> read(const RichTextRangeList& list) { return {list.begin(), list.end()}; }

std::vector<RichTextRange> joined(std::vector<RichTextRange> a, const std::vector<RichTextRange>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(RichTextRangeList, AListExtendedFromAnotherReadsItsKeptPrefixThenTheNewRanges) {
  // A head of 10, then a tail of 5 (starts 10 to 14).
  const RichTextRangeList last = RichTextRangeList::extending(RichTextRangeList(ranges(0, 10)), 10, ranges(10, 5));
  ASSERT_EQ(read(last), ranges(0, 15));
  const struct {
    const char* name;
    std::size_t kept;
    std::size_t more;
    bool shares_head;
  } cases[] = {
      {"nothing kept", 0, 3, true},
      {"within the head", 6, 4, true},
      {"the whole head", 10, 2, true},
      {"into the tail", 12, 3, false},
      {"everything", 15, 0, false},
      {"more than there is", 40, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RichTextRangeList next = RichTextRangeList::extending(last, c.kept, ranges(100, c.more));
    const std::size_t kept = std::min<std::size_t>(c.kept, last.size());
    const std::vector<RichTextRange> expected = joined(ranges(0, kept), ranges(100, c.more));
    EXPECT_EQ(read(next), expected);
    EXPECT_EQ(next.size(), expected.size());
    if (!expected.empty()) {
      EXPECT_EQ(next.front(), expected.front());
      EXPECT_EQ(next.back(), expected.back());
    }
    if (kept > 0) {
      EXPECT_EQ(&next[0] == &last[0], c.shares_head) << "the kept prefix is shared, not copied";
      // A list extended from this one in turn shares what this one holds first.
      EXPECT_EQ(&RichTextRangeList::extending(next, kept, {})[0], &next[0]);
    }
  }
  EXPECT_EQ(read(last), ranges(0, 15)) << "the list extended from reads as it did";
}

TEST(RichTextRangeList, SearchesSeeOneSortedSequenceAcrossHeadAndTail) {
  const RichTextRangeList list = RichTextRangeList::extending(RichTextRangeList(ranges(0, 7)), 4, ranges(4, 9));
  for (std::size_t x = 0; x <= 14; ++x) {
    const auto found = std::ranges::partition_point(
        list, [x](const RichTextRange& range) { return range.start.rich_text_utf8_ix < x; });
    EXPECT_EQ(static_cast<std::size_t>(found - list.begin()), std::min<std::size_t>(x, 13)) << x;
  }
  EXPECT_TRUE(RichTextRangeList().empty());
  EXPECT_TRUE(RichTextRangeList::extending(list, 0, {}).empty());
}

}  // namespace
}  // namespace range_list_test
}  // namespace headless::rich_text
