#pragma once

// LineBoxIndex: where each line box of a laid-out text starts in segments
// and in pixels, so that a long text's queries find the box they need by
// binary search instead of walking every box before it.
//
// The queries answer exactly what zuda/line/line_box_sliceable.h's
// functions of the same names answer over the same boxes (a box's first
// byte is its utf8_ix, which the shaper sets to the sum of len + 1 over the
// boxes before it). Tops are sums of box heights, and heights are whole
// pixels (line heights are rounded), so a top is the same number however
// it was summed: box by box, segment by segment, or moved by a splice.
//
// The index keeps no pointer into the boxes: every query takes the boxes
// it was built over, and after the boxes change it is rebuilt or spliced in
// step with them.

#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "geometry/pixels.h"
#include "geometry/point.h"
#include "xstd/range.h"
#include "zuda/line/line_box.h"
#include "zuda/line/position_height.h"

namespace headless::text_input {

class LineBoxIndex {
 public:
  using LineBoxes = std::span<const zuda::line::LineBox>;

  // The index of no boxes.
  LineBoxIndex() = default;
  explicit LineBoxIndex(LineBoxes boxes);

  // In step again after boxes [first, first + removed) were replaced by
  // boxes [first, first + inserted) of `boxes`; the boxes after them are the
  // ones that followed before (their byte offsets may have moved).
  void splice(LineBoxes boxes, std::size_t first, std::size_t removed, std::size_t inserted);

  // Segments of all boxes, and their height.
  std::size_t segment_count() const { return entries_.back().first_segment; }
  geometry::Pixels height() const { return entries_.back().top; }

  // The top of box `box_ix` and its first segment (block-wide); for the
  // box count, the bottom of the block and the segment count.
  geometry::Pixels top(std::size_t box_ix) const { return entries_[box_ix].top; }
  std::size_t first_segment(std::size_t box_ix) const { return entries_[box_ix].first_segment; }

  // The index of the box holding byte `ix` (a line's break byte belongs to
  // its line); none beyond the block.
  std::optional<std::size_t> line_box_ix_from_utf8_ix(LineBoxes boxes, std::size_t ix) const;

  // The box reached at height `y`: the first whose bottom lies below y, the
  // last one below the block; none for no boxes.
  std::optional<std::size_t> line_box_ix_from_y(LineBoxes boxes, geometry::Pixels y) const;

  // The boxes holding segments of `segments` (block-wide); empty when it is.
  xstd::Range line_box_range_from_segment_range(xstd::Range segments) const;

  // line_box_sliceable.h's queries.
  const zuda::line::LineBox* line_box_from_utf8_ix(LineBoxes boxes, std::size_t ix) const;
  std::optional<std::size_t> segment_ix_from_utf8_ix(LineBoxes boxes, std::size_t ix) const;
  std::pair<std::size_t, std::size_t> line_box_ix_line_box_segment_ix_from_segment_ix(LineBoxes boxes,
                                                                                      std::size_t segment_ix) const;
  std::optional<zuda::line::PositionHeight> position_height_from_utf8_ix(LineBoxes boxes, std::size_t ix) const;
  std::optional<std::size_t> utf8_ix_from_position(LineBoxes boxes, geometry::Point<geometry::Pixels> point) const;

 private:
  // Box i's first segment and top; one more entry holds the totals.
  struct Entry {
    std::size_t first_segment = 0;
    geometry::Pixels top{};
  };

  // Entries first + 1 on, from entry `first` and the boxes from `first` on.
  void sum_from(LineBoxes boxes, std::size_t first);

  std::vector<Entry> entries_{Entry{}};
};

}  // namespace headless::text_input
