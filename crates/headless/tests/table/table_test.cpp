/*
 * These tests render the pieces of a table and check two different results, the style a piece
 * resolves to and the place its children get in layout. Style tests go through rendered_style,
 * which renders a component inside a PointerScenario and hands back its StyleRefinement for
 * comparison with one built by flex or cell_base. Layout tests go through laid_out_children, which
 * puts the rendered Div in a 400 by 100 box and collects the child bounds from a prepaint
 * listener. Both helpers read their result right after constructing the scenario, so they depend
 * on its constructor having drawn a frame.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "geometry/length.h"
#include "headless/table/table.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/window/window.h"

namespace headless::table {
namespace {

using geometry::Bounds;
using geometry::Pixels;
using zuda::app::App;
using zuda::components::Div;
using zuda::style::StyleRefinement;
using zuda::window::Window;

// The style of what `component` renders to.
template <typename C>
StyleRefinement rendered_style(C component) {
  std::optional<StyleRefinement> style;
  zuda::testing::PointerScenario scenario([&](Window& window, App& app) {
    // Rendering moves the component away, so the guard keeps a later call of this callback from
    // rendering a moved-from object. The frame itself gets a plain box, since the style is all
    // that is wanted.
    if (!style) style = std::move(component).render(window, app).style();
    return zuda::testing::box_at(0, 0, 10, 10);
  });
  return *style;
}

// An absent direction stays unset in the refinement, which compares unequal to an explicit Row.
// That is how the table's own settings are told apart from those of the head and the row.
StyleRefinement flex(std::optional<xlayout::FlexDirection> direction) {
  StyleRefinement style;
  style.display = xlayout::Display::Flex;
  style.flex_direction = direction;
  return style;
}

StyleRefinement cell_base(std::optional<zuda::style::TextAlign> align, std::optional<float> fraction) {
  StyleRefinement style;
  // The text refinement is created even when no alignment is given, because a cell sets its
  // wrapping in every case.
  zuda::style::TextStyleRefinement& text = style.text.emplace();
  text.overflow_wrap = zuda::style::OverflowWrap::WrapBreakWord;
  text.text_align = align;
  if (fraction) style.size.width = geometry::Length(geometry::relative(*fraction));
  return style;
}

TEST(Table, AnUntouchedComponentRendersOnlyItsOwnSettings) {
  EXPECT_EQ(rendered_style(table()), flex(std::nullopt));
  EXPECT_EQ(rendered_style(TableHead()), flex(xlayout::FlexDirection::Row));
  EXPECT_EQ(rendered_style(table_row()), flex(xlayout::FlexDirection::Row));
  EXPECT_EQ(rendered_style(TableCell()), cell_base(std::nullopt, std::nullopt));
}

// Two kinds of override are checked: the head's Column replaces its own Row, while the padding is
// added beside the settings it already had.
TEST(Table, StylingThroughStyledLaysTheStyleOverTheOwnSettings) {
  TableHead head;
  head.p_2_();
  head.style().flex_direction = xlayout::FlexDirection::Column;
  StyleRefinement expected = flex(xlayout::FlexDirection::Column);
  expected.p_2_();
  EXPECT_EQ(rendered_style(std::move(head)), expected);

  // A count of 2 alone would give a relative width of 0.5. The 30 px written into the style has to
  // win over that share.
  TableCell cell = TableCell().set_column_count(2);
  cell.style().size.width = geometry::Length(geometry::px(30));
  StyleRefinement expected_cell = cell_base(std::nullopt, std::nullopt);
  expected_cell.size.width = geometry::Length(geometry::px(30));
  EXPECT_EQ(rendered_style(std::move(cell)), expected_cell);
}

TEST(TableCell, AlignmentAndColumnCountSetTheTextAlignmentAndTheShare) {
  using zuda::style::TextAlign;
  const struct {
    const char* name;
    std::size_t count;
    std::optional<ColumnAlignment> alignment;
    StyleRefinement expected;
  } cases[] = {
      {"a quarter", 4, std::nullopt, cell_base(std::nullopt, 0.25f)},
      {"none aligns left", 2, ColumnAlignment::None, cell_base(TextAlign::Left, 0.5f)},
      {"left", 2, ColumnAlignment::Left, cell_base(TextAlign::Left, 0.5f)},
      {"centre", 2, ColumnAlignment::Center, cell_base(TextAlign::Center, 0.5f)},
      {"right", 3, ColumnAlignment::Right, cell_base(TextAlign::Right, 1.0f / 3.0f)},
      {"no count sets no width", 0, ColumnAlignment::Right, cell_base(TextAlign::Right, std::nullopt)},
  };
  for (const auto& c : cases) {
    TableCell cell = TableCell().set_column_count(c.count);
    // The setter is skipped when the case has no alignment, since ColumnAlignment::None is not the
    // same as unset: None yields Left, unset leaves text_align empty. A count of 0 likewise yields
    // no width instead of a division by zero.
    if (c.alignment) cell = std::move(cell).set_column_alignment(*c.alignment);
    EXPECT_EQ(rendered_style(std::move(cell)), c.expected) << c.name;
  }
}

// Where the children of what `build` renders were laid out.
std::vector<Bounds<Pixels>> laid_out_children(std::function<Div(Window&, App&)> build) {
  // The prepaint listener holds its own reference to this vector, and assign replaces the
  // contents, so a second frame would not append the same children again.
  auto bounds = std::make_shared<std::vector<Bounds<Pixels>>>();
  zuda::testing::PointerScenario scenario([&](Window& window, App& app) {
    return zuda::testing::box_at(0, 0, 400, 100).child(build(window, app).on_children_prepainted(
        [bounds](std::span<const Bounds<Pixels>> children, Window&, App&) {
          bounds->assign(children.begin(), children.end());
        }));
  });
  return *bounds;
}

TEST(Table, ACellWithCountFourIsAQuarterOfItsRow) {
  const std::vector<Bounds<Pixels>> cells = laid_out_children([](Window& window, App& app) {
    // The full width makes the row fill the 400 px box, so a quarter is 100 px and the cells start
    // at 0, 100, 200 and 300.
    TableRow row = table_row().w_full();
    for (int i = 0; i < 4; ++i) row = std::move(row).child(TableCell().set_column_count(4).child("x"));
    return std::move(row).render(window, app);
  });
  ASSERT_EQ(cells.size(), 4u);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(cells[i].origin.x.value, 100.0f * static_cast<float>(i)) << i;
    EXPECT_EQ(cells[i].size.width.value, 100.0f) << i;
  }
}

TEST(Table, AnEmptyTableIsAnOuterBoxHoldingOneEmptyColumn) {
  const std::vector<Bounds<Pixels>> inner = laid_out_children(
      [](Window& window, App& app) { return std::move(table().w_full()).render(window, app); });
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_EQ(inner[0].size.width.value, 400.0f) << "it grows across the outer box";
  EXPECT_EQ(inner[0].size.height.value, 0.0f);
}

}  // namespace
}  // namespace headless::table
