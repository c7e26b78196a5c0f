/*
 * Holds a list of ranges as a shared, unchanging head, of which only the first head_size_ entries
 * count, and an optional tail, so that a list can be extended without copying the part it keeps.
 */
#include "headless/rich_text/rich_text_range_list.h"

#include <algorithm>
#include <utility>

namespace headless::rich_text {

const RichTextRangeList::Shared& RichTextRangeList::none() {
  static const Shared empty = std::make_shared<const std::vector<RichTextRange>>();
  return empty;
}

RichTextRangeList::RichTextRangeList(std::vector<RichTextRange> ranges)
    : head_(std::make_shared<const std::vector<RichTextRange>>(std::move(ranges))), head_size_(head_->size()) {}

RichTextRangeList RichTextRangeList::extending(const RichTextRangeList& kept, std::size_t count,
                                               std::vector<RichTextRange> more) {
  // A count past the end keeps everything. With 100 ranges in the head and 5 in the tail, count 90
  // shares the head and shortens only its size, while count 103 copies 103 ranges into a new head.
  count = std::min(count, kept.size());
  RichTextRangeList list;
  if (count <= kept.head_size_) {
    list.head_ = kept.head_;
    list.head_size_ = count;
  } else {
    // The prefix reaches into the tail: head and that part of the tail
    // become one head, which the lists after this one share in turn.
    std::vector<RichTextRange> joined;
    joined.reserve(count);
    const auto head_end = kept.head_->begin() + static_cast<std::ptrdiff_t>(kept.head_size_);
    const auto tail_end = kept.tail_->begin() + static_cast<std::ptrdiff_t>(count - kept.head_size_);
    joined.insert(joined.end(), kept.head_->begin(), head_end);
    joined.insert(joined.end(), kept.tail_->begin(), tail_end);
    list.head_ = std::make_shared<const std::vector<RichTextRange>>(std::move(joined));
    list.head_size_ = count;
  }
  if (!more.empty()) list.tail_ = std::make_shared<const std::vector<RichTextRange>>(std::move(more));
  return list;
}

}  // namespace headless::rich_text
