#pragma once

// Queries over a text block laid out as a list of line boxes, one per hard
// line. Box i starts at the sum of (len + 1) over the boxes before it: each
// hard line is followed by one line-break byte. Its top is the sum of the
// heights of the boxes before it. Segments are numbered across the whole
// block, the first box's first.
//
// Wrap boundaries are treated as in line_box.h: a caret there sits at the
// start of the lower visual line, and the boundary's segment is the lower one.

#include <cstddef>
#include <optional>
#include <span>
#include <utility>

#include "geometry/pixels.h"
#include "geometry/point.h"
#include "zuda/line/line_box.h"
#include "zuda/line/position_height.h"

namespace zuda::line {

using LineBoxes = std::span<const LineBox>;

// The number of segments of all boxes.
std::size_t segment_count(LineBoxes boxes);

// The box holding byte `ix` (a line's break byte belongs to its line), or
// null beyond the block.
const LineBox* line_box_from_utf8_ix(LineBoxes boxes, std::size_t ix);

// The block-wide index of the segment holding byte `ix`; none beyond the block.
std::optional<std::size_t> segment_ix_from_utf8_ix(LineBoxes boxes, std::size_t ix);

// The box and the segment within it of block-wide segment `segment_ix`; an
// index past the end gives the last segment of the last box (0 where there
// is none).
std::pair<std::size_t, std::size_t> line_box_ix_line_box_segment_ix_from_segment_ix(LineBoxes boxes,
                                                                                    std::size_t segment_ix);

// The caret before byte `ix` of the block; none beyond the block. An empty
// block answers index 0 at the origin with no height.
std::optional<PositionHeight> position_height_from_utf8_ix(LineBoxes boxes, std::size_t ix);

// The byte of the block under `point`: in the box at the point's height (the
// first above the block, the last below it). None for an empty block.
std::optional<std::size_t> utf8_ix_from_position(LineBoxes boxes, geometry::Point<geometry::Pixels> point);

}  // namespace zuda::line
