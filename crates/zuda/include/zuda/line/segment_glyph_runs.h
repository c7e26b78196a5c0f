#pragma once

// SegmentGlyphRuns: the glyph runs one segment of a wrapped line draws, each
// with the stretch of its glyphs that falls in the segment, in the order of
// the line's items; inline elements are passed over (they paint themselves).
//
// A segment starts at a glyph of some item and ends where the next segment
// starts, which may be inside that item: the item is shared, each segment
// drawing its own glyphs of it.

#include <algorithm>
#include <cstddef>
#include <span>
#include <variant>

#include "xstd/range.h"
#include "zuda/line/glyph_run.h"
#include "zuda/line/line.h"
#include "zuda/line/segment.h"

namespace zuda::line {

class SegmentGlyphRuns {
 public:
  struct Entry {
    const GlyphRun& run;
    xstd::Range glyphs;  // the run's glyphs the segment draws
  };

  class Iterator {
   public:
    Entry operator*() const {
      const auto& run = std::get<GlyphRun>(runs_->items_[item_ix_]);
      return {run, runs_->glyphs_of(run, item_ix_)};
    }
    Iterator& operator++() {
      ++item_ix_;
      skip_elements();
      return *this;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.item_ix_ == b.item_ix_; }

   private:
    friend class SegmentGlyphRuns;
    Iterator(const SegmentGlyphRuns& runs, std::size_t item_ix) : runs_(&runs), item_ix_(item_ix) { skip_elements(); }
    void skip_elements() {
      while (item_ix_ < runs_->end_ix_ && !std::holds_alternative<GlyphRun>(runs_->items_[item_ix_])) ++item_ix_;
    }

    const SegmentGlyphRuns* runs_;
    std::size_t item_ix_;
  };

  // The runs `segment` draws of `items`; `next` is the segment after it,
  // null for the line's last.
  SegmentGlyphRuns(std::span<const LineItem> items, const Segment& segment, const Segment* next)
      : items_(items), segment_(segment), next_(next) {
    // Up to the next segment's first item (part of which may be this
    // one's), else the line's last.
    end_ix_ = items.empty() ? 0 : (next != nullptr ? std::min(next->line_item_ix + 1, items.size()) : items.size());
    begin_ix_ = std::min(segment.line_item_ix, end_ix_);
  }

  // The items it reads, of those it was given.
  xstd::Range items() const { return {begin_ix_, end_ix_}; }

  Iterator begin() const { return {*this, begin_ix_}; }
  Iterator end() const { return {*this, end_ix_}; }

 private:
  xstd::Range glyphs_of(const GlyphRun& run, std::size_t item_ix) const {
    const std::size_t count = run.glyphs.size();
    const std::size_t start = item_ix == segment_.line_item_ix ? segment_.glyph_ix : 0;
    const std::size_t end = next_ != nullptr && item_ix == next_->line_item_ix ? next_->glyph_ix : count;
    return {std::min(start, count), std::min(end, count)};
  }

  std::span<const LineItem> items_;
  const Segment& segment_;
  const Segment* next_;
  std::size_t begin_ix_ = 0;
  std::size_t end_ix_ = 0;
};

}  // namespace zuda::line
