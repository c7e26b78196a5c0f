/*
 * Checks CSS grid layout by building small trees, laying them out and comparing the resulting
 * rectangles with ones worked out by hand. Style helpers describe the container and where its
 * items go, and the `Grid` fixture creates the leaves, joins them under a root and computes the
 * layout in its constructor, so a test only has to read rectangles afterwards. Item rectangles
 * come back in the order the child styles were given, which is what lets the expectations be plain
 * lists. The cases cover explicit and automatic placement, implicit tracks, intrinsic sizes,
 * alignment, and children that take no cell.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fixture.h"

namespace xlayout::tests {
namespace {

// n tracks of minmax(0, 1fr): n equal shares that may shrink below their content.
GridTemplate equal_tracks(std::uint16_t n) {
  return {TrackRepetition{n, {TrackSizing::minmax(px(0), MaxTrackSizing::fraction(1))}}};
}

// A grid filling the space it is laid out in, with n equal columns and rows
// (none for 0).
Style grid(std::uint16_t columns, std::uint16_t rows = 0) {
  Style style;
  style.display = Display::Grid;
  // The full percentage needs a definite space to resolve against. Under max-content there is
  // none, and the tracks decide the size instead, which the implicit-row and intrinsic-size tests
  // rely on.
  style.size = {percent(1), percent(1)};
  // Zero gives an empty template rather than a repetition of no tracks, so tracks on that axis are
  // implicit and sized by content.
  style.grid_template_columns = columns ? equal_tracks(columns) : GridTemplate{};
  style.grid_template_rows = rows ? equal_tracks(rows) : GridTemplate{};
  return style;
}

// The row comes first and the column second, the reverse of x before y; passing {} for either
// leaves that axis to auto placement.
Style placed(GridLine row, GridLine column) {
  Style style;
  style.grid_row = row;
  style.grid_column = column;
  return style;
}

// Lines count from 1 and the end line is not covered as a track: lines(1, 3) takes tracks 1 and 2.
// Negative numbers count back from the last line.
GridLine lines(std::int16_t start, std::int16_t end) {
  return {GridPlacement::line_at(start), GridPlacement::line_at(end)};
}

GridLine from_spanning(std::int16_t start, std::uint16_t span) {
  return {GridPlacement::line_at(start), GridPlacement::span_of(span)};
}

// A grid of `container` with `children`, laid out in width × height.
struct Grid {
  // Ids in `items` and `root` mean something only together with this tree, so the fixture keeps
  // them side by side.
  TestTree tree;
  std::vector<NodeId> items;
  NodeId root;

  Grid(const Style& container, const std::vector<Style>& children, Size<AvailableSpace> space,
       const std::vector<std::optional<Measure>>& measures = {}) {
    for (std::size_t i = 0; i < children.size(); ++i) {
      // The list of measures may be shorter than the children or hold gaps; either way the child
      // becomes a plain leaf without content. The length has to be tested before the element is
      // read.
      const bool measured = i < measures.size() && measures[i];
      items.push_back(measured ? tree.new_leaf_with_context(children[i], *measures[i]) : tree.new_leaf(children[i]));
    }
    // The root is made after the leaves because it takes their ids, and the layout runs last, once
    // the tree is complete.
    root = tree.new_with_children(container, items);
    compute(tree, root, space);
  }
  Grid(const Style& container, const std::vector<Style>& children, float width, float height,
       const std::vector<std::optional<Measure>>& measures = {})
      : Grid(container, children, {AvailableSpace::definite(width), AvailableSpace::definite(height)}, measures) {}

  Rect root_rect() const { return rect(tree.layout(root)); }
  std::vector<Rect> item_rects() const { return rects(tree, items); }
};

TEST(Grid, EqualColumnsIgnoreWideContent) {
  // The middle child's content is 250 wide, far more than a third of 300.
  Grid g(grid(3), {Style{}, Style{}, Style{}}, 300, 100, {content(10, 20), content(250, 20), content(10, 20)});
  EXPECT_EQ(g.item_rects(), (std::vector<Rect>{{0, 0, 100, 100}, {100, 0, 100, 100}, {200, 0, 100, 100}}));
}

TEST(Grid, PlacementByLineAndSpan) {
  struct Case {
    std::string name;
    std::vector<Style> children;
    std::vector<Rect> expected;
  };
  // Three 100 px columns and three 50 px rows in 300 × 150.
  const std::vector<Case> cases = {
      {"rows 1 to 3, columns from 1 spanning 2", {placed(lines(1, 3), from_spanning(1, 2))}, {{0, 0, 200, 100}}},
      {"line -1 is the last line", {placed(lines(3, -1), lines(-2, -1))}, {{200, 100, 100, 50}}},
      {"lines the wrong way round swap", {placed(lines(3, 2), lines(3, 1))}, {{0, 50, 200, 50}}},
      {"a span ending at a line", {placed(lines(1, 2), {GridPlacement::span_of(2), GridPlacement::line_at(4)})},
       {{100, 0, 200, 50}}},
      {"an auto item flows around a placed one",
       {placed(lines(1, 2), lines(1, 3)), Style{}},
       {{0, 0, 200, 50}, {200, 0, 100, 50}}},
      {"an item with only a row takes its first free column in that row",
       {placed(lines(2, 3), lines(1, 2)), placed(lines(2, 3), {})},
       {{0, 50, 100, 50}, {100, 50, 100, 50}}},
      {"an item with only a column goes down to a row where it fits",
       {Style{}, Style{}, placed({}, lines(1, 2))},
       {{0, 0, 100, 50}, {100, 0, 100, 50}, {0, 50, 100, 50}}},
  };
  for (const Case& c : cases) {
    Grid g(grid(3, 3), c.children, 300, 150);
    EXPECT_EQ(g.item_rects(), c.expected) << c.name;
  }
}

TEST(Grid, AutoPlacementAddsImplicitRowsSizedByContent) {
  Style container = grid(2);
  // Width is the gap between columns, height the gap between rows. Columns are (210 − 10) / 2 =
  // 100 wide, which puts the second at x 110.
  container.gap = {LengthPercentage::length(10), LengthPercentage::length(5)};
  // Five items in two columns: three rows, each as tall as its tallest item.
  Grid g(container, std::vector<Style>(5, Style{}), {AvailableSpace::definite(210), AvailableSpace::max_content()},
         {content(10, 20), content(10, 30), content(10, 10), std::nullopt, content(10, 15)});
  // The fourth item has no content of its own and still gets height 10, stretched to the row its
  // neighbour sizes.
  EXPECT_EQ(g.item_rects(), (std::vector<Rect>{{0, 0, 100, 30},
                                               {110, 0, 100, 30},
                                               {0, 35, 100, 10},
                                               {110, 35, 100, 10},
                                               {0, 50, 100, 15}}));
  // The height is the rows plus two gaps: 30 + 5 + 10 + 5 + 15 = 65.
  EXPECT_EQ(g.root_rect(), (Rect{0, 0, 210, 65}));
}

TEST(Grid, ImplicitColumnsAndIntrinsicSize) {
  // No template: items placed beyond it get auto columns sized by content,
  // and a grid asked for its max-content width is as wide as its tracks.
  Style container = grid(0);
  container.gap.width = LengthPercentage::length(4);
  Grid g(container, {placed({}, lines(1, 2)), placed({}, lines(2, 3))},
         {AvailableSpace::max_content(), AvailableSpace::max_content()}, {content(30, 10), content(50, 20)});
  // The second column starts after the first and its gap, 30 + 4 = 34. Both items are 20 high
  // because the first, with content of 10, stretches to the row.
  EXPECT_EQ(g.item_rects(), (std::vector<Rect>{{0, 0, 30, 20}, {34, 0, 50, 20}}));
  // 30 + 4 + 50 = 84.
  EXPECT_EQ(g.root_rect(), (Rect{0, 0, 84, 20}));
}

TEST(Grid, FractionRowsOfAnAutoHeightGridTakeTheTallestShare) {
  // Two 1fr rows without a known height: each as tall as the taller item.
  Grid g(grid(1, 2), {Style{}, Style{}}, {AvailableSpace::definite(100), AvailableSpace::max_content()},
         {content(10, 20), content(10, 35)});
  // The first item is stretched from its content height of 20 to the shared 35, so the second row
  // begins at 35 and not at 20.
  EXPECT_EQ(g.item_rects(), (std::vector<Rect>{{0, 0, 100, 35}, {0, 35, 100, 35}}));
}

TEST(Grid, ItemsAlignInTheirCells) {
  struct Case {
    std::string name;
    std::optional<AlignItems> align_items;
    std::optional<AlignItems> align_self;
    Style child;
    Rect expected;
  };
  // One 200 × 100 cell holding a leaf of content 40 × 20.
  Style sized_child = sized(60, 30);
  const std::vector<Case> cases = {
      {"stretches by default", std::nullopt, std::nullopt, Style{}, {0, 0, 200, 100}},
      {"a sized item keeps its size at the start", std::nullopt, std::nullopt, sized_child, {0, 0, 60, 30}},
      {"start", AlignItems::Start, std::nullopt, Style{}, {0, 0, 200, 20}},
      {"end", AlignItems::End, std::nullopt, Style{}, {0, 80, 200, 20}},
      {"center", AlignItems::Center, std::nullopt, Style{}, {0, 40, 200, 20}},
      {"align_self wins over align_items", AlignItems::Center, AlignItems::FlexEnd, Style{}, {0, 80, 200, 20}},
  };
  for (const Case& c : cases) {
    Style container = grid(1, 1);
    // Only the vertical axis is varied, so an unsized child stays 200 wide throughout. With 20 of
    // content in 100, the end is at 100 − 20 = 80 and the centre at 80 / 2 = 40.
    container.align_items = c.align_items;
    Style child = c.child;
    child.align_self = c.align_self;
    Grid g(container, {child}, 200, 100, {content(40, 20)});
    EXPECT_EQ(g.item_rects().front(), c.expected) << c.name;
  }
}

TEST(Grid, ContentAlignmentDistributesTracks) {
  struct Case {
    std::string name;
    AlignContent value;
    std::vector<float> column_x;
  };
  // Two fixed 50 px columns in a 300 px wide grid leave 200 free.
  const std::vector<Case> cases = {
      {"start", AlignContent::Start, {0, 50}},
      {"end", AlignContent::End, {200, 250}},
      {"center", AlignContent::Center, {100, 150}},
      {"space between", AlignContent::SpaceBetween, {0, 250}},
      {"space evenly", AlignContent::SpaceEvenly, {67, 183}},
  };
  for (const Case& c : cases) {
    Style container;
    container.display = Display::Grid;
    // Minimum and maximum are both 50, so the tracks cannot grow into the free space and it is
    // left for the alignment to share out.
    container.grid_template_columns = {TrackRepetition{2, {TrackSizing::minmax(px(50), MaxTrackSizing::length(50))}}};
    container.justify_content = c.value;
    container.align_content = c.value;
    Grid g(container, {Style{}, Style{}}, 300, 100);
    const std::vector<Rect> got = g.item_rects();
    // Only x is compared, after rounding. Spaced evenly, the 200 free make three gaps of 66.67:
    // the columns start at 66.67 and 66.67 + 50 + 66.67 = 183.33, which round to 67 and 183.
    EXPECT_EQ((std::vector<float>{got[0].x, got[1].x}), c.column_x) << c.name;
  }
}

TEST(Grid, HiddenAndAbsoluteChildrenTakeNoCell) {
  Style hidden;
  hidden.display = Display::None;
  Style absolute = sized(10, 10);
  absolute.position = Position::Absolute;
  Grid g(grid(2, 1), {hidden, absolute, Style{}, Style{}}, 200, 50);
  // The hidden child reports an empty rectangle and the absolute one its own size, yet the two
  // ordinary items still get the first and second cells, as if they were alone.
  EXPECT_EQ(g.item_rects(), (std::vector<Rect>{{0, 0, 0, 0}, {0, 0, 10, 10}, {0, 0, 100, 50}, {100, 0, 100, 50}}));
}

}  // namespace
}  // namespace xlayout::tests
