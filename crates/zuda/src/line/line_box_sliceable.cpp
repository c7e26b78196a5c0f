/*
 * Answers for a run of line boxes as if they were one text, with byte indices, segment indices and
 * heights running on from box to box. A lookup walks the boxes in order and adds up what it
 * passes; what is left over is the place within the box it lands in. One byte between two boxes
 * counts as the end of the earlier one, so a box takes up len() + 1.
 */
#include "zuda/line/line_box_sliceable.h"

namespace zuda::line {

using geometry::Pixels;
using geometry::Point;

std::size_t segment_count(LineBoxes boxes) {
  std::size_t count = 0;
  for (const LineBox& box : boxes) count += box.segment_count();
  return count;
}

const LineBox* line_box_from_utf8_ix(LineBoxes boxes, std::size_t ix) {
  std::size_t start = 0;
  for (const LineBox& box : boxes) {
    // With boxes of 3 and 5 bytes, 0 to 3 find the first, 4 to 9 the second, and 10 finds none.
    if (ix < start + box.len() + 1) return &box;
    start += box.len() + 1;
  }
  return nullptr;
}

std::optional<std::size_t> segment_ix_from_utf8_ix(LineBoxes boxes, std::size_t ix) {
  std::size_t start = 0;
  std::size_t segments_before = 0;
  for (const LineBox& box : boxes) {
    const std::size_t count = box.segment_count();
    if (ix < start + box.len() + 1) {
      const std::size_t local = ix - start;
      const std::size_t k = box.segment_ix_from_utf8_ix(local);
      if (k == count) return std::nullopt;
      // An index on the end of a segment moves to the next segment of the same box; at the box's
      // last segment it stays.
      return segments_before + k + (local == box.segment_end(k) && k + 1 < count ? 1 : 0);
    }
    start += box.len() + 1;
    segments_before += count;
  }
  return std::nullopt;
}

std::pair<std::size_t, std::size_t> line_box_ix_line_box_segment_ix_from_segment_ix(LineBoxes boxes,
                                                                                    std::size_t segment_ix) {
  std::size_t segments_before = 0;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const std::size_t count = boxes[i].segment_count();
    if (segment_ix < segments_before + count) return {i, segment_ix - segments_before};
    segments_before += count;
  }
  // An index past the end gives the last segment: boxes of 2 and 3 segments answer 5 with {1, 2}.
  // Without boxes, {0, 0} names no real box.
  if (boxes.empty()) return {0, 0};
  const std::size_t last_count = boxes.back().segment_count();
  return {boxes.size() - 1, last_count == 0 ? 0 : last_count - 1};
}

std::optional<PositionHeight> position_height_from_utf8_ix(LineBoxes boxes, std::size_t ix) {
  if (boxes.empty()) return ix == 0 ? std::optional(PositionHeight{}) : std::nullopt;
  std::size_t start = 0;
  Pixels top;
  for (const LineBox& box : boxes) {
    if (ix < start + box.len() + 1) {
      PositionHeight caret = box.position_height_from_utf8_ix(ix - start);
      caret.position.y += top;
      return caret;
    }
    start += box.len() + 1;
    top += box.size().height;
  }
  return std::nullopt;
}

std::optional<std::size_t> utf8_ix_from_position(LineBoxes boxes, Point<Pixels> point) {
  std::size_t start = 0;
  Pixels y = point.y;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const LineBox& box = boxes[i];
    const Pixels height = box.size().height;
    // Below the block, the last box answers with the point below it.
    if (height.value > y.value || i + 1 == boxes.size()) {
      // A box without an answer yields its own first byte.
      return start + box.utf8_ix_from_position({point.x, y}).value_or(0);
    }
    y -= height;
    start += box.len() + 1;
  }
  return std::nullopt;
}

}  // namespace zuda::line
