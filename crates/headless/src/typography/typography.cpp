/*
 * Renders bulleted and numbered lists and supplies the text styles for strong, emphasised and
 * struck-through text. List::render works out one marker width for the whole list, then wraps each
 * child in a ListItem that carries its number, type, level and, where given, its own marker.
 * ListItem::render sets that marker before the child in a row. Both take their state out when they
 * render, so a list or item is good for one render.
 */
#include "headless/typography/typography.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include <fmt/core.h>

#include "geometry/pixels.h"
#include "geometry/rems.h"
#include "zuda/font/font.h"
#include "zuda/element/window_seam.h"
#include "zuda/style/text_decoration.h"
#include "zuda/window/paint_context.h"

namespace headless::typography {

namespace {

using zuda::components::Div;
using zuda::components::div;

}  // namespace

// Without a start_ix the count begins at 0; with a start of 1 the child at position 2 gets number
// 3.
std::uint64_t list_item_ix(const ListState& list, std::size_t position) {
  return list.start_ix.value_or(0) + position;
}

// Levels 0 to 4 each have a bullet; deeper ones all use the first, they do not cycle.
std::string_view bullet_of_level(std::size_t list_level) {
  static constexpr std::array<std::string_view, 5> bullets = {"\u25AA", "\u2022", "\u25E6", "\u2023", "\u2043"};
  return list_level < bullets.size() ? bullets[list_level] : bullets[0];
}

std::string marker_text(const ListItemState& item) {
  if (item.list_type == ListType::Unordered) return std::string(bullet_of_level(item.list_level));
  return fmt::format("{}.", item.ix);
}

// The last number is the longest, so it sets the width for all: 12 children from 1 end in "12.",
// three characters, giving 0.55 * 3 + 0.35 = 2 rem. The check for an empty list keeps size() - 1
// from wrapping round.
float marker_slot_rems(const ListState& list) {
  float rems = 1.0f;
  if (list.list_type != ListType::Unordered && !list.children.empty()) {
    // "9." fits 1 rem; from "10." on a digit is about 0.55 em, and a space
    // stays before the text.
    const std::size_t widest = fmt::format("{}.", list_item_ix(list, list.children.size() - 1)).size();
    if (widest > 2) rems = 0.55f * static_cast<float>(widest) + 0.35f;
  }
  // A box as large as text of 1 rem, and 0.375 rem between it and the text.
  if (!list.own_markers.empty()) rems = std::max(rems, 1.375f);
  return rems;
}

Div ListItemState::marker(const zuda::window::Window& window) {
  Div marker = div().whitespace_nowrap();
  zuda::style::StyleRefinement& style = marker.style();
  // A minimum, not a fixed width: a wider marker still grows, and with no shrinking long text
  // cannot squeeze it.
  style.min_size.width = geometry::Length(geometry::rems(marker_slot_rems));
  style.flex_shrink = 0.0f;
  if (own_marker) {
    // As tall as the first line, so the marker's middle is the line's.
    style.display = zuda::style::Display::Flex;
    style.flex_direction = zuda::style::FlexDirection::Row;
    style.align_items = zuda::style::AlignItems::Center;
    const zuda::window::PaintContext& paint = zuda::window::paint_context(window);
    style.size.height =
        geometry::Length(geometry::AbsoluteLength(paint.text_style().line_height_in_pixels(paint.rem_size())));
    zuda::element::AnyElement own = std::move(*own_marker);
    // Cleared because a moved-from optional still counts as filled.
    own_marker.reset();
    return std::move(marker).child(std::move(own));
  }
  return std::move(marker).child(xstd::SharedString(marker_text(*this)));
}

Div ListItem::render(zuda::window::Window& window, zuda::app::App&) {
  ListItemState state = state_.take();
  Div row = div();
  zuda::style::StyleRefinement& style = row.style();
  style.display = zuda::style::Display::Flex;
  style.flex_direction = zuda::style::FlexDirection::Row;
  style.flex_grow = 1.0f;
  // Applied after the defaults, so the item's own style can override them.
  style.refine(state.style);
  Div marker = state.marker(window);
  return std::move(row).child(std::move(marker)).children(std::move(state.children));
}

Div List::render(zuda::window::Window&, zuda::app::App&) {
  ListState state = state_.take();
  Div column = div();
  zuda::style::StyleRefinement& style = column.style();
  style.display = zuda::style::Display::Flex;
  style.flex_direction = zuda::style::FlexDirection::Column;
  style.align_items = zuda::style::AlignItems::FlexStart;
  style.refine(state.style);

  const float slot_rems = marker_slot_rems(state);
  // The own markers are walked in step with the children and advance only on a match, so they must
  // be sorted by position without duplicates; one out of order would hold back those after it.
  auto own_marker = state.own_markers.begin();
  std::size_t position = 0;
  for (zuda::element::AnyElement& child : state.children) {
    ListItem item = ListItem()
                        .set_ix(list_item_ix(state, position))
                        .set_list_type(state.list_type)
                        .set_list_level(state.list_level);
    // An item cannot see its siblings, so the common width is handed to it; this keeps the text of
    // "9." and "10." aligned.
    item.state_mut().marker_slot_rems = slot_rems;
    if (own_marker != state.own_markers.end() && own_marker->position == position) {
      item.state_mut().own_marker = std::move(own_marker->marker);
      ++own_marker;
    }
    ++position;
    // The column's default FlexStart does not stretch its items, so each is given the full width.
    item.state_mut().style.w_full_();
    item.state_mut().children.push_back(std::move(child));
    column.child_(std::move(item));
  }
  return column;
}

// Only the weight is set, so refining with this style leaves the other text properties alone; the
// two styles below work the same way.
zuda::style::TextStyleRefinement strong_text_style() {
  zuda::style::TextStyleRefinement style;
  style.font_weight = zuda::font::FontWeight{700.0f};
  return style;
}

zuda::style::TextStyleRefinement emphasis_text_style() {
  zuda::style::TextStyleRefinement style;
  style.font_style = zuda::font::FontStyle::Italic;
  return style;
}

zuda::style::TextStyleRefinement strikethrough_text_style() {
  zuda::style::TextStyleRefinement style;
  style.strikethrough = zuda::style::StrikethroughStyle{.thickness = geometry::px_1(), .color = std::nullopt};
  return style;
}

}  // namespace headless::typography
