/*
 * Keeps a selected byte range in order while its head moves, and draws it as one to three quads.
 * Range and flags change first, by bytes; placing then writes window positions into the two ends,
 * and paint reads only those and the parent bounds. A change of bytes therefore needs the ends
 * placed again before painting. Moving the head, placing and painting do nothing while there is no
 * range.
 */
#include "xsystem/xtext/text_selection.h"

#include <algorithm>

#include <fmt/format.h>

#include "color/rgba.h"
#include "xlog/xlog.h"
#include "zuda/line/line_box_sliceable.h"
#include "zuda/window/paint_context.h"

namespace xsystem::xtext {

namespace {

using geometry::Pixels;
using geometry::Point;

constexpr std::string_view kSelectionTarget = "xsystem::xtext::text_selection::text_selection";
// Where the ends of a range given by bytes are drawn until they are placed.
constexpr Pixels kPlaceholderHeight{16.0f};

std::string debug_range(const TextSelectionRange& range) {
  return fmt::format("({:?}, {:?})", range.first, range.second);
}

void place(TextSelectionIx& end, std::optional<zuda::line::PositionHeight> at, Point<Pixels> offset) {
  if (at) {
    // Replaces the position rather than adding to it, so placing again at a later paint does not
    // pile up offsets.
    end.position = {at->position.x + offset.x, at->position.y + offset.y};
    end.height = at->height;
  }
}

}  // namespace

color::Hsla text_selection_color() { return color::Hsla::from(color::rgba_hex(0x0044FF2D)); }

TextSelection::TextSelection() : color_(text_selection_color()) {}

TextSelection& TextSelection::set_color_(color::Hsla color) {
  color_ = color;
  return *this;
}

TextSelection& TextSelection::reset_() {
  XLOG_DEBUG_T(kSelectionTarget, "reset");
  range_.reset();
  is_reversed_ = false;
  is_pending_ = false;
  return *this;
}

TextSelection& TextSelection::set_reversed_(bool reversed) {
  is_reversed_ = reversed;
  return *this;
}

TextSelection& TextSelection::set_pending_(bool pending) {
  XLOG_DEBUG_T(kSelectionTarget, "set_pending, is_pending={}", pending);
  is_pending_ = pending;
  return *this;
}

TextSelection& TextSelection::set_parent_bounds_(geometry::Bounds<Pixels> bounds) {
  parent_bounds_ = bounds;
  return *this;
}

// Take 5..9 with the tail at 5. A head at 2 copies the start into the end and gives 2..5,
// reversed; a head at 7 next copies the end back into the start and gives 5..7, not reversed.
void TextSelection::set_head_text_selection_ix(const TextSelectionIx& ix) {
  if (!range_) return;
  auto& [start, end] = *range_;
  const TextSelectionIx& tail = is_reversed_ ? end : start;
  // A head exactly on the tail takes the other branch: an empty range, not reversed.
  if (ix.utf8_ix < tail.utf8_ix) {
    // The anchor becomes (or stays) the end.
    if (!is_reversed_) end = start;
    is_reversed_ = true;
    start = ix;
  } else {
    if (is_reversed_) start = end;
    is_reversed_ = false;
    end = ix;
  }
}

std::optional<std::size_t> TextSelection::tail_utf8_ix() const {
  if (!range_) return std::nullopt;
  return is_reversed_ ? range_->second.utf8_ix : range_->first.utf8_ix;
}

std::optional<xstd::Range> TextSelection::utf8_range() const {
  if (!range_) return std::nullopt;
  return xstd::Range{range_->first.utf8_ix, range_->second.utf8_ix};
}

// is_reversed_ outlives the old range and decides which end of the new one is the tail: 3..8 has
// it at 8 while the flag is set, at 3 otherwise.
TextSelection& TextSelection::set_utf8_range_(std::optional<xstd::Range> range) {
  if (!range) {
    range_.reset();
    return *this;
  }
  // The placeholders share y 0, so painting before placement would draw one 16 by 16 square at the
  // window's origin.
  range_ = TextSelectionRange{
      TextSelectionIx{range->start, {}, kPlaceholderHeight},
      TextSelectionIx{range->end, {kPlaceholderHeight, Pixels{}}, kPlaceholderHeight},
  };
  return *this;
}

TextSelection& TextSelection::set_range_(std::optional<TextSelectionRange> range) {
  XLOG_DEBUG_T(kSelectionTarget, "text_selection_range={}", range ? "Some(" + debug_range(*range) + ")" : "None");
  range_ = std::move(range);
  return *this;
}

TextSelection& TextSelection::set_start_position_height_(std::span<const zuda::line::LineBox> lines,
                                                         Point<Pixels> offset) {
  if (range_) place(range_->first, zuda::line::position_height_from_utf8_ix(lines, range_->first.utf8_ix), offset);
  return *this;
}

TextSelection& TextSelection::set_end_position_height_(std::span<const zuda::line::LineBox> lines,
                                                       Point<Pixels> offset) {
  if (range_) place(range_->second, zuda::line::position_height_from_utf8_ix(lines, range_->second.utf8_ix), offset);
  return *this;
}

TextSelection& TextSelection::place_start_at_(std::optional<zuda::line::PositionHeight> at, Point<Pixels> offset) {
  if (range_) place(range_->first, at, offset);
  return *this;
}

TextSelection& TextSelection::place_end_at_(std::optional<zuda::line::PositionHeight> at, Point<Pixels> offset) {
  if (range_) place(range_->second, at, offset);
  return *this;
}

void TextSelection::paint(zuda::window::PaintContext& paint) const {
  if (!range_) return;
  XLOG_DEBUG_T(kSelectionTarget, "range={}", debug_range(*range_));
  const auto& [start, end] = *range_;
  const Pixels left = parent_bounds_.origin.x;
  const Pixels right = parent_bounds_.origin.x + parent_bounds_.size.width;
  const auto fill = [&](Point<Pixels> top_left, Point<Pixels> bottom_right) {
    paint.paint_quad(zuda::window::QuadParams{
        .bounds = {top_left, {bottom_right.x - top_left.x, bottom_right.y - top_left.y}},
        .background = zuda::scene::Fill::from(color_),
    });
  };
  // The comparison is exact, so both ends need placing with the same offset, or a range within one
  // line would be painted as several.
  if (start.position.y == end.position.y) {
    // Text reading right to left puts the end left of the start.
    const auto [from, to] = std::minmax(start.position.x, end.position.x);
    fill({from, start.position.y}, {to, end.position.y + end.height});
    return;
  }
  const Pixels first_bottom = start.position.y + start.height;
  // With bounds from x 10 to 210, a start at (50, 20) and an end at (80, 68), both 16 high, the
  // quads cover x 50 to 210 by y 20 to 36, x 10 to 210 by y 36 to 68, and x 10 to 80 by y 68 to
  // 84.
  fill(start.position, {right, first_bottom});
  // On neighbouring lines the end's top meets the first line's bottom, and there is nothing
  // between to fill.
  if (end.position.y > first_bottom) fill({left, first_bottom}, {right, end.position.y});
  fill({left, end.position.y}, {end.position.x, end.position.y + end.height});
}

}  // namespace xsystem::xtext

fmt::format_context::iterator fmt::formatter<xsystem::xtext::TextSelectionIx>::format(
    const xsystem::xtext::TextSelectionIx& ix, fmt::format_context& ctx) const {
  return fmt::format_to(ctx.out(), "TextSelectionIx {{ utf8_ix: {}, position: {:?}, height: {:?} }}", ix.utf8_ix,
                        ix.position, ix.height);
}
