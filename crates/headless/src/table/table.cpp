/*
 * Builds the table, head, row and cell elements as styled divs. Each render is called on an rvalue
 * because it moves the children out of the element, which can't be rendered again afterwards.
 * Defaults are written first and the caller's optional style is refined over them, so a caller can
 * override them. The table's own children sit in an inner column, while its style goes to the box
 * around it.
 */
#include "headless/table/table.h"

#include "geometry/length.h"

namespace headless::table {

namespace {

using zuda::components::Div;

Div flex_box(std::optional<xlayout::FlexDirection> direction = std::nullopt) {
  Div box = zuda::components::div();
  box.style().display = xlayout::Display::Flex;
  // Without a direction the field stays unset, which leaves the choice to the layout default or to
  // a later refinement.
  if (direction) box.style().flex_direction = *direction;
  return box;
}

void refine_if_set(Div& box, const std::optional<zuda::style::StyleRefinement>& style) {
  if (style) box.refine_style_(*style);
}

zuda::style::TextAlign text_align_of(ColumnAlignment alignment) {
  switch (alignment) {
    case ColumnAlignment::Center:
      return zuda::style::TextAlign::Center;
    case ColumnAlignment::Right:
      return zuda::style::TextAlign::Right;
    // No alignment is treated as left. Cells with no alignment value at all skip this function and
    // inherit theirs.
    case ColumnAlignment::None:
    case ColumnAlignment::Left:
      break;
  }
  return zuda::style::TextAlign::Left;
}

}  // namespace

Div Table::render(zuda::window::Window&, zuda::app::App&) && {
  Div outer = flex_box();
  refine_if_set(outer, style_if_set());
  Div inner = flex_box(xlayout::FlexDirection::Column);
  // Lets the column take the free width of the outer flex box, whose size the caller's style may
  // set.
  inner.style().flex_grow = 1.0f;
  inner.extend(take_children());
  return std::move(outer).child(std::move(inner));
}

Div TableHead::render(zuda::window::Window&, zuda::app::App&) && {
  Div head = flex_box(xlayout::FlexDirection::Row);
  refine_if_set(head, style_if_set());
  head.extend(take_children());
  return head;
}

Div TableRow::render(zuda::window::Window&, zuda::app::App&) && {
  Div row = flex_box(xlayout::FlexDirection::Row);
  row.extend(take_children());
  refine_if_set(row, style_if_set());
  return row;
}

Div TableCell::render(zuda::window::Window&, zuda::app::App&) && {
  Div cell = zuda::components::div();
  // The div is new, so creating the text refinement here discards nothing.
  zuda::style::TextStyleRefinement& text = cell.style().text.emplace();
  text.overflow_wrap = zuda::style::OverflowWrap::WrapBreakWord;
  if (column_alignment_) text.text_align = text_align_of(*column_alignment_);
  // 1/0 is no length: a cell without a count takes the width its content gives it.
  if (column_count_ > 0) {
    // Equal shares of the row: four columns give each cell 25 percent. Set before the caller's
    // style, which may replace the width.
    cell.style().size.width = geometry::Length(geometry::relative(1.0f / static_cast<float>(column_count_)));
  }
  refine_if_set(cell, style_if_set());
  cell.extend(take_children());
  return cell;
}

}  // namespace headless::table
