/*
 * Keeps running totals over a text's line boxes so that byte offsets, heights and wrapped segments
 * can be mapped to boxes by binary search. Entry i holds the segments and the height that come
 * before box i, and one extra entry at the end holds the totals. The boxes themselves are not
 * stored: callers pass them in, and they must be the same ones the entries were summed from. After
 * boxes are replaced, splice brings the entries up to date without summing the whole text again.
 */
#include "headless/text_input/line_box_index.h"

#include <algorithm>
#include <iterator>

namespace headless::text_input {

using geometry::Pixels;
using zuda::line::LineBox;

// Entry 0 keeps its default as the start of the sums. Boxes of 2, 1 and 3 segments, 40, 20 and 60
// px high, give entries (0, 0), (2, 40), (3, 60) and (6, 120).
LineBoxIndex::LineBoxIndex(LineBoxes boxes) {
  entries_.resize(boxes.size() + 1);
  sum_from(boxes, 0);
}

// Entry first must already be right, since the sums continue from it.
void LineBoxIndex::sum_from(LineBoxes boxes, std::size_t first) {
  for (std::size_t i = first; i < boxes.size(); ++i) {
    entries_[i + 1] = {entries_[i].first_segment + boxes[i].segment_count(), entries_[i].top + boxes[i].size().height};
  }
}

// Expects boxes as they are after the change, while the entries still describe them before it.
// Entries up to first stay valid, those of the inserted boxes are summed afresh, and the later
// ones are shifted by the difference.
void LineBoxIndex::splice(LineBoxes boxes, std::size_t first, std::size_t removed, std::size_t inserted) {
  // Copied rather than referenced, because the insert or erase below moves the entries.
  const Entry old_end = entries_[first + removed];
  // One past first, since the entry at first describes what lies above the change and must stay.
  const auto at = entries_.begin() + static_cast<std::ptrdiff_t>(first + 1);
  if (inserted > removed) {
    entries_.insert(at, inserted - removed, Entry{});
  } else {
    // With equal counts this erases an empty range, which does nothing.
    entries_.erase(at, at + static_cast<std::ptrdiff_t>(removed - inserted));
  }
  for (std::size_t i = first; i < first + inserted; ++i) {
    entries_[i + 1] = {entries_[i].first_segment + boxes[i].segment_count(), entries_[i].top + boxes[i].size().height};
  }
  // The boxes after the splice move by what it changed, if anything.
  const Entry& new_end = entries_[first + inserted];
  if (new_end.first_segment == old_end.first_segment && new_end.top == old_end.top) return;
  const Pixels moved_by = new_end.top - old_end.top;
  for (auto entry = entries_.begin() + static_cast<std::ptrdiff_t>(first + inserted + 1); entry != entries_.end();
       ++entry) {
    // Subtracting first can't wrap around: totals grow along the list, so a later entry is at
    // least old_end. If a box of 1 segment became 3, a later 7 turns into 7 - 1 + 3 = 9.
    entry->first_segment = entry->first_segment - old_end.first_segment + new_end.first_segment;
    entry->top += moved_by;
  }
}

std::optional<std::size_t> LineBoxIndex::line_box_ix_from_utf8_ix(LineBoxes boxes, std::size_t ix) const {
  // The last box starting at or before ix.
  const auto after = std::upper_bound(boxes.begin(), boxes.end(), ix,
                                      [](std::size_t ix, const LineBox& box) { return ix < box.utf8_ix; });
  if (after == boxes.begin()) return std::nullopt;
  const LineBox& box = *std::prev(after);
  // The offset just past a box's text still belongs to it, as the caret can stand there. A box at
  // 0 with length 5 holds offsets 0 to 5; offset 6 belongs to a box starting there, or to none.
  if (ix >= box.utf8_ix + box.len() + 1) return std::nullopt;
  return static_cast<std::size_t>(std::distance(boxes.begin(), after) - 1);
}

std::optional<std::size_t> LineBoxIndex::line_box_ix_from_y(LineBoxes boxes, Pixels y) const {
  if (boxes.empty()) return std::nullopt;
  // The first box whose bottom (the next entry's top) lies below y.
  const auto below = std::upper_bound(entries_.begin() + 1, entries_.end(), y,
                                      [](Pixels y, const Entry& entry) { return y.value < entry.top.value; });
  const auto ix = static_cast<std::size_t>(std::distance(entries_.begin() + 1, below));
  // Positions below the text resolve to the last box and those above it to the first. With box
  // bottoms at 20 and 60, y = 20 already gives the second box.
  return std::min(ix, boxes.size() - 1);
}

xstd::Range LineBoxIndex::line_box_range_from_segment_range(xstd::Range segments) const {
  if (segments.start >= segments.end) return {0, 0};
  // Box i holds segments [entry i, entry i + 1).
  const auto box_after = [&](std::size_t segment) {
    const auto it = std::upper_bound(entries_.begin(), entries_.end(), segment,
                                     [](std::size_t segment, const Entry& entry) { return segment < entry.first_segment; });
    return static_cast<std::size_t>(std::distance(entries_.begin(), it));
  };
  const std::size_t boxes = entries_.size() - 1;
  // Entry 0 is zero, so box_after is at least 1 and the subtraction can't wrap. For entries 0, 2,
  // 3, 6 and segments 1 to 3 (end excluded), start is 0 and end is 2, the first two boxes.
  const std::size_t start = std::min(box_after(segments.start) - 1, boxes);
  const std::size_t end = std::min(box_after(segments.end - 1), boxes);
  return {std::min(start, end), end};
}

// The pointer refers to the caller's boxes and is good just as long as they stay in place; null
// means no box holds ix.
const LineBox* LineBoxIndex::line_box_from_utf8_ix(LineBoxes boxes, std::size_t ix) const {
  const std::optional<std::size_t> box_ix = line_box_ix_from_utf8_ix(boxes, ix);
  return box_ix ? &boxes[*box_ix] : nullptr;
}

std::optional<std::size_t> LineBoxIndex::segment_ix_from_utf8_ix(LineBoxes boxes, std::size_t ix) const {
  const std::optional<std::size_t> box_ix = line_box_ix_from_utf8_ix(boxes, ix);
  if (!box_ix) return std::nullopt;
  const LineBox& box = boxes[*box_ix];
  const std::size_t count = box.segment_count();
  const std::size_t local = ix - box.utf8_ix;
  const std::size_t k = box.segment_ix_from_utf8_ix(local);
  // An index equal to the count means the box has no segment for this offset. Otherwise, in a box
  // of two segments ending at 10 and 18, offset 10 found in segment 0 is moved to segment 1, while
  // 18 stays in segment 1 because none follows.
  if (k == count) return std::nullopt;
  // At a wrap boundary the caret's segment is the lower one.
  return entries_[*box_ix].first_segment + k + (local == box.segment_end(k) && k + 1 < count ? 1 : 0);
}

std::pair<std::size_t, std::size_t> LineBoxIndex::line_box_ix_line_box_segment_ix_from_segment_ix(
    LineBoxes boxes, std::size_t segment_ix) const {
  if (boxes.empty()) return {0, 0};
  // Past the end, the answer is the last segment of the last box. A box without segments reports 0
  // instead of wrapping below zero.
  if (segment_ix >= segment_count()) {
    const std::size_t last_count = boxes.back().segment_count();
    return {boxes.size() - 1, last_count == 0 ? 0 : last_count - 1};
  }
  const xstd::Range holding = line_box_range_from_segment_range({segment_ix, segment_ix + 1});
  // With boxes of 2, 1 and 3 segments, segment 4 lies in box 2, which starts at segment 3, so its
  // local index is 1.
  return {holding.start, segment_ix - entries_[holding.start].first_segment};
}

std::optional<zuda::line::PositionHeight> LineBoxIndex::position_height_from_utf8_ix(LineBoxes boxes,
                                                                                     std::size_t ix) const {
  // Without boxes, offset 0 still has a caret place, the default one at the top; other offsets
  // have none.
  if (boxes.empty()) return ix == 0 ? std::optional(zuda::line::PositionHeight{}) : std::nullopt;
  const std::optional<std::size_t> box_ix = line_box_ix_from_utf8_ix(boxes, ix);
  if (!box_ix) return std::nullopt;
  const LineBox& box = boxes[*box_ix];
  zuda::line::PositionHeight caret = box.position_height_from_utf8_ix(ix - box.utf8_ix);
  // The box answers relative to its own top, so the height above it is added to get a place in the
  // whole text.
  caret.position.y += entries_[*box_ix].top;
  return caret;
}

std::optional<std::size_t> LineBoxIndex::utf8_ix_from_position(LineBoxes boxes,
                                                               geometry::Point<Pixels> point) const {
  const std::optional<std::size_t> box_ix = line_box_ix_from_y(boxes, point.y);
  if (!box_ix) return std::nullopt;
  const LineBox& box = boxes[*box_ix];
  // The point is made relative to the box before asking it, and the answer is turned back into an
  // offset in the whole text. Where the box has no answer, its start is used.
  return box.utf8_ix + box.utf8_ix_from_position({point.x, point.y - entries_[*box_ix].top}).value_or(0);
}

}  // namespace headless::text_input
