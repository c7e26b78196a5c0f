#pragma once

// RichTextRangeList: one of a layout's index lists (rich_text_layout.h), a
// read-only sequence of ranges that is cheap to copy and cheap to extend
// from a part of another list.
//
// A long reply that streams changes only its last block, so each frame's
// list is the last one's up to the kept blocks with a few ranges after them.
// A list is a shared head (a prefix of a vector other lists may share) and a
// tail of its own: extending a list by a prefix of it shares the head when
// the prefix lies within it, so a frame costs what its new ranges cost, and
// joins the two into one new head only when the prefix reaches into the
// tail (once for each block the text closes).

#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

#include "headless/rich_text/rich_text_ix.h"

namespace headless::rich_text {

class RichTextRangeList {
 public:
  class Iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = RichTextRange;
    using difference_type = std::ptrdiff_t;
    using reference = const RichTextRange&;
    using pointer = const RichTextRange*;

    Iterator() = default;
    Iterator(const RichTextRangeList* list, std::size_t ix) : list_(list), ix_(ix) {}

    reference operator*() const { return (*list_)[ix_]; }
    pointer operator->() const { return &(*list_)[ix_]; }
    reference operator[](difference_type n) const { return (*list_)[ix_ + static_cast<std::size_t>(n)]; }

    Iterator& operator++() { return *this += 1; }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    Iterator& operator--() { return *this -= 1; }
    Iterator operator--(int) {
      Iterator before = *this;
      --*this;
      return before;
    }
    Iterator& operator+=(difference_type n) {
      ix_ = static_cast<std::size_t>(static_cast<difference_type>(ix_) + n);
      return *this;
    }
    Iterator& operator-=(difference_type n) { return *this += -n; }
    friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
    friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
    friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const Iterator& a, const Iterator& b) {
      return static_cast<difference_type>(a.ix_) - static_cast<difference_type>(b.ix_);
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.ix_ == b.ix_; }
    friend std::strong_ordering operator<=>(const Iterator& a, const Iterator& b) { return a.ix_ <=> b.ix_; }

   private:
    const RichTextRangeList* list_ = nullptr;
    std::size_t ix_ = 0;
  };

  RichTextRangeList() = default;
  explicit RichTextRangeList(std::vector<RichTextRange> ranges);

  // The first `count` ranges of `kept`, then `more`.
  static RichTextRangeList extending(const RichTextRangeList& kept, std::size_t count,
                                     std::vector<RichTextRange> more);

  std::size_t size() const { return head_size_ + tail_->size(); }
  bool empty() const { return size() == 0; }
  const RichTextRange& operator[](std::size_t ix) const {
    return ix < head_size_ ? (*head_)[ix] : (*tail_)[ix - head_size_];
  }
  const RichTextRange& front() const { return (*this)[0]; }
  const RichTextRange& back() const { return (*this)[size() - 1]; }
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size()}; }

 private:
  using Shared = std::shared_ptr<const std::vector<RichTextRange>>;
  static const Shared& none();

  Shared head_ = none();
  std::size_t head_size_ = 0;  // how much of head_ the list holds
  Shared tail_ = none();
};

}  // namespace headless::rich_text
