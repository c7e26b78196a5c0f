/*
 * Checks where flex containers put their items and how large they make them, comparing computed
 * rectangles with hand-worked ones. Simple cases go through Row, which builds a container of fixed
 * size with plain leaves and lays it out on construction, so a test can read results at once.
 * Tests with nested containers, measured text or a container that sizes itself build their tree by
 * hand, as Row fixes both sizes and gives its leaves no measure. Positions are relative to the
 * parent. Comparisons use rounded layouts except where fractions matter, which read the unrounded
 * ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"

namespace xlayout::tests {
namespace {

// A flex container of `width` × `height` holding one leaf per style.
struct Row {
  // The ids in root and items are only meaningful for this tree, so they are kept together with
  // it.
  TestTree tree;
  NodeId root;
  std::vector<NodeId> items;

  // Overwrites the container's display and size and keeps the rest of its style, so callers set
  // only wrapping, alignment, gaps or padding. The items keep the order of the given styles, which
  // lets tests index them in step with their expectations.
  Row(Style container, const std::vector<Style>& children, float width = 300, float height = 100) {
    container.display = Display::Flex;
    container.size = {px(width), px(height)};
    for (const Style& child : children) items.push_back(tree.new_leaf(child));
    root = tree.new_with_children(container, items);
    // The space offered is larger than the containers used here; their own width and height decide
    // the result.
    compute(tree, root, 1000, 1000);
  }
};

// Sets only the flexible part of the style. The height stays auto, so in a row with default
// alignment these items stretch to the container's height, which is why many expected rectangles
// are 100 tall. The defaults match CSS: no growing, and shrinking by a factor of 1.
Style basis(float value, float grow = 0, float shrink = 1) {
  Style style;
  style.flex_basis = px(value);
  style.flex_grow = grow;
  style.flex_shrink = shrink;
  return style;
}

// Covers how free or missing space is shared along the row. Growing by 0.25 each on 200 gives 50
// and 50: factors that sum to less than 1 take only their fraction and leave the remaining 100
// unused.
TEST(Flex, MainSizesFromBasesGrowAndShrink) {
  Style capped = basis(0, 1);
  // An even split by factors 1 and 2 would give this item 100 of 300. Its maximum holds it at 50,
  // and the 50 it gives up goes to the other item, which ends at 250.
  capped.max_size.width = px(50);
  struct Case {
    std::string name;
    std::vector<Style> items;
    float width;
    std::vector<Rect> expected;  // rounded
  };
  const std::vector<Case> cases = {
      {"three bases of 100 shrink into 250",
       {basis(100), basis(100), basis(100)},
       250,
       {{0, 0, 83, 100}, {83, 0, 84, 100}, {167, 0, 83, 100}}},
      {"grow 1 and 2 on basis 0", {basis(0, 1), basis(0, 2)}, 300, {{0, 0, 100, 100}, {100, 0, 200, 100}}},
      {"a maximum freezes the first, the second takes the rest",
       {capped, basis(0, 2)},
       300,
       {{0, 0, 50, 100}, {50, 0, 250, 100}}},
      {"shrink 0 keeps its basis, the other takes the overflow",
       {basis(200, 0, 0), basis(200)},
       300,
       {{0, 0, 200, 100}, {200, 0, 100, 100}}},
      {"no grow leaves free space", {basis(50), basis(50)}, 300, {{0, 0, 50, 100}, {50, 0, 50, 100}}},
      {"grow factors below 1 take that share of the space",
       {basis(0, 0.25f), basis(0, 0.25f)},
       200,
       {{0, 0, 50, 100}, {50, 0, 50, 100}}},
      {"a size with an auto basis is the basis",
       {sized(120, 10), basis(0, 1)},
       300,
       {{0, 0, 120, 10}, {120, 0, 180, 100}}},
  };
  for (const Case& c : cases) {
    Row row(Style{}, c.items, c.width);
    EXPECT_EQ(rects(row.tree, row.items), c.expected) << c.name;
  }
}

// Rounding has to act on edges, not on widths. The items are 83.33 wide with edges at 83.33 and
// 166.67, which round to 83 and 167, so the widths come out as 83, 84 and 83 and still add up to
// 250. Rounding each width alone would give 249 and open a gap.
TEST(Flex, ShrunkItemsShareTheirEdgesBeforeAndAfterRounding) {
  Row row(Style{}, {basis(100), basis(100), basis(100)}, 250);
  const std::vector<Rect> exact = unrounded_rects(row.tree, row.items);
  EXPECT_NEAR(exact[0].width, 250.0f / 3, 1e-3);
  EXPECT_FLOAT_EQ(exact[0].x + exact[0].width, exact[1].x);
  const std::vector<Rect> rounded = rects(row.tree, row.items);
  // Exact comparison works here because rounded edges are whole numbers; the loop starts at 1 as
  // each item is checked against the one before it.
  for (std::size_t i = 1; i < rounded.size(); ++i) EXPECT_EQ(rounded[i - 1].x + rounded[i - 1].width, rounded[i].x);
}

// Reversed directions start from the far edge: in a row the first item is at 300 - 50 = 250 and
// the next at 250 - 30 = 220; in a column they are at 200 - 20 = 180 and 180 - 20 = 160.
TEST(Flex, ReverseDirectionsMirrorPositions) {
  struct Case {
    FlexDirection direction;
    std::vector<Rect> expected;
  };
  const std::vector<Case> cases = {
      {FlexDirection::Row, {{0, 0, 50, 20}, {50, 0, 30, 20}}},
      {FlexDirection::RowReverse, {{250, 0, 50, 20}, {220, 0, 30, 20}}},
      {FlexDirection::Column, {{0, 0, 50, 20}, {0, 20, 30, 20}}},
      {FlexDirection::ColumnReverse, {{0, 180, 50, 20}, {0, 160, 30, 20}}},
  };
  for (const Case& c : cases) {
    Style container = flex(c.direction);
    container.align_items = AlignItems::FlexStart;
    Row row(container, {sized(50, 20), sized(30, 20)}, 300, 200);
    EXPECT_EQ(rects(row.tree, row.items), c.expected) << static_cast<int>(c.direction);
  }
}

TEST(Flex, WrapPlacesLinesByAlignContent) {
  struct Case {
    std::string name;
    FlexWrap wrap;
    std::optional<AlignContent> align_content;
    std::vector<Rect> expected;
  };
  // Three 80 × 20 items in 200 × 100: two on the first line, one on the second.
  const std::vector<Case> cases = {
      {"stretch (unset) shares the free height between lines",
       FlexWrap::Wrap,
       std::nullopt,
       {{0, 0, 80, 20}, {80, 0, 80, 20}, {0, 50, 80, 20}}},
      {"flex start", FlexWrap::Wrap, AlignContent::FlexStart, {{0, 0, 80, 20}, {80, 0, 80, 20}, {0, 20, 80, 20}}},
      {"flex end", FlexWrap::Wrap, AlignContent::FlexEnd, {{0, 60, 80, 20}, {80, 60, 80, 20}, {0, 80, 80, 20}}},
      {"center", FlexWrap::Wrap, AlignContent::Center, {{0, 30, 80, 20}, {80, 30, 80, 20}, {0, 50, 80, 20}}},
      {"space between", FlexWrap::Wrap, AlignContent::SpaceBetween, {{0, 0, 80, 20}, {80, 0, 80, 20}, {0, 80, 80, 20}}},
      {"wrap-reverse stacks lines from the bottom",
       FlexWrap::WrapReverse,
       AlignContent::FlexStart,
       {{0, 80, 80, 20}, {80, 80, 80, 20}, {0, 60, 80, 20}}},
      {"wrap-reverse keeps start at the top",
       FlexWrap::WrapReverse,
       AlignContent::Start,
       {{0, 20, 80, 20}, {80, 20, 80, 20}, {0, 0, 80, 20}}},
      {"no wrap overflows one line", FlexWrap::NoWrap, std::nullopt, {{0, 0, 80, 20}, {80, 0, 80, 20}, {160, 0, 80, 20}}},
  };
  for (const Case& c : cases) {
    Style container;
    container.flex_wrap = c.wrap;
    container.align_content = c.align_content;
    // Keeps items at the start edge of their line, so the expected y values show where the lines
    // are.
    container.align_items = AlignItems::FlexStart;
    Style item = sized(80, 20);
    // Needed for the case without wrapping: its items total 240 in 200 and would otherwise be free
    // to shrink instead of overflowing.
    item.flex_shrink = 0;
    Row row(container, {item, item, item}, 200, 100);
    EXPECT_EQ(rects(row.tree, row.items), c.expected) << c.name;
  }
}

TEST(Flex, ColumnWrapsAtItsMaximumHeight) {
  // An auto-height column is one line unless a maximum height limits it.
  Style container = flex(FlexDirection::Column);
  container.flex_wrap = FlexWrap::Wrap;
  // Packs the columns side by side, so the second starts at x = 30. Stretching would share out the
  // free width of 240 and move it to 150.
  container.align_content = AlignContent::FlexStart;
  container.align_items = AlignItems::FlexStart;
  // Two items reach 40; a third would make 60, over the limit of 50, and so opens a second column.
  container.max_size.height = px(50);
  TestTree tree;
  std::vector<NodeId> items;
  for (int i = 0; i < 3; ++i) items.push_back(tree.new_leaf(sized(30, 20)));
  const NodeId root = tree.new_with_children(container, items);
  compute(tree, root, 300, 300);
  EXPECT_EQ(rects(tree, items), (std::vector<Rect>{{0, 0, 30, 20}, {0, 20, 30, 20}, {30, 0, 30, 20}}));
  // The limit decides where to wrap but not the final height: the container is as tall as its
  // longest column, 20 + 20 = 40.
  EXPECT_EQ(rect(tree.layout(root)), (Rect{0, 0, 300, 40}));
}

// The items leave 300 - 100 = 200 free. SpaceAround puts a quarter, 50, at each end and 100
// between them, so the second is at 50 + 50 + 100 = 200. SpaceEvenly makes three equal gaps of
// 66.67, so the second is at 66.67 + 50 + 66.67 = 183.33. Stretch acts like Start, as the items
// keep their widths.
TEST(Flex, JustifyContentDistributesFreeSpace) {
  struct Case {
    AlignContent justify;
    float first;
    float second;
  };
  // Two 50 px items in 300, before rounding.
  const std::vector<Case> cases = {
      {AlignContent::Start, 0, 50},          {AlignContent::FlexStart, 0, 50},
      {AlignContent::Stretch, 0, 50},        {AlignContent::End, 200, 250},
      {AlignContent::FlexEnd, 200, 250},     {AlignContent::Center, 100, 150},
      {AlignContent::SpaceBetween, 0, 250},  {AlignContent::SpaceAround, 50, 200},
      {AlignContent::SpaceEvenly, 200.0f / 3, 550.0f / 3},
  };
  for (const Case& c : cases) {
    Style container;
    container.justify_content = c.justify;
    Row row(container, {sized(50, 10), sized(50, 10)});
    // Read unrounded because the thirds of SpaceEvenly would otherwise become whole pixels and
    // miss the tolerance.
    const std::vector<Rect> exact = unrounded_rects(row.tree, row.items);
    EXPECT_NEAR(exact[0].x, c.first, 1e-3) << static_cast<int>(c.justify);
    EXPECT_NEAR(exact[1].x, c.second, 1e-3) << static_cast<int>(c.justify);
  }
}

// FlexStart and FlexEnd turn round with the direction, while Start and End do not. Under Start the
// pair is packed at the left, yet the order is still reversed, so the first item is at 50 and the
// second at 0.
TEST(Flex, JustifyContentFollowsReversedRows) {
  struct Case {
    AlignContent justify;
    float first;
    float second;
  };
  // Row-reverse: the first item is on the right; Start and End stay the box's sides.
  const std::vector<Case> cases = {
      {AlignContent::FlexStart, 250, 200},
      {AlignContent::Start, 50, 0},
      {AlignContent::FlexEnd, 50, 0},
      {AlignContent::End, 250, 200},
  };
  for (const Case& c : cases) {
    Style container = flex(FlexDirection::RowReverse);
    container.justify_content = c.justify;
    Row row(container, {sized(50, 10), sized(50, 10)});
    const std::vector<Rect> placed = rects(row.tree, row.items);
    EXPECT_EQ(placed[0].x, c.first) << static_cast<int>(c.justify);
    EXPECT_EQ(placed[1].x, c.second) << static_cast<int>(c.justify);
  }
}

TEST(Flex, CrossAxisAlignment) {
  // Only the width is set: stretching applies to an auto height, so this item fills the row while
  // the ones of height 40 keep theirs.
  Style auto_height;
  auto_height.size.width = px(50);
  struct Case {
    std::string name;
    std::optional<AlignItems> align;
    Style item;
    Rect expected;
  };
  const std::vector<Case> cases = {
      {"an auto height stretches to the row", std::nullopt, auto_height, {0, 0, 50, 100}},
      {"a height of its own is kept", std::nullopt, sized(50, 40), {0, 0, 50, 40}},
      {"center", AlignItems::Center, sized(50, 40), {0, 30, 50, 40}},
      {"flex end", AlignItems::FlexEnd, sized(50, 40), {0, 60, 50, 40}},
      {"end", AlignItems::End, sized(50, 40), {0, 60, 50, 40}},
      {"start", AlignItems::Start, sized(50, 40), {0, 0, 50, 40}},
  };
  for (const Case& c : cases) {
    Style container;
    // An empty value leaves the alignment unset, which is how the table tests the default of
    // stretching.
    container.align_items = c.align;
    Row row(container, {c.item});
    EXPECT_EQ(rect(row.tree.layout(row.items[0])), c.expected) << c.name;
  }
}

// The container's FlexEnd puts the first item at 100 - 40 = 60; the second centres itself at 60 /
// 2 = 30.
TEST(Flex, AlignSelfOverridesTheContainer) {
  Style centred = sized(50, 40);
  centred.align_self = AlignItems::Center;
  Style container;
  container.align_items = AlignItems::FlexEnd;
  Row row(container, {sized(50, 40), centred});
  EXPECT_EQ(rects(row.tree, row.items), (std::vector<Rect>{{0, 60, 50, 40}, {50, 30, 50, 40}}));
}

// A leaf without a baseline of its own uses its bottom edge. The tallest item reaches 50, so the
// one of height 20 moves down to 30 and the one of height 10 to 40, putting all three bottoms at
// 50.
TEST(Flex, BaselineLinesLeavesUpOnTheirBottoms) {
  Style container;
  container.align_items = AlignItems::Baseline;
  Style pushed = sized(30, 10);
  // The margin counts towards the distance above the baseline, 5 + 10 = 15, so the margin box
  // starts at 35 and the item itself at 40.
  pushed.margin.top = LengthPercentageAuto::length(5);
  Row row(container, {sized(30, 20), sized(30, 50), pushed});
  EXPECT_EQ(rects(row.tree, row.items), (std::vector<Rect>{{0, 30, 30, 20}, {30, 0, 30, 50}, {60, 40, 30, 10}}));
}

// The leaf's baseline is at 30 and the nested row's at 20, so the nested row moves down by 10. If
// its own bottom were used, the leaf would move down by 10 instead and the nested row would stay
// at 0.
TEST(Flex, BaselineOfANestedRowComesFromItsFirstItem) {
  // The nested row's baseline is the bottom of its first item (20 below its
  // top), not its own bottom (40).
  TestTree tree;
  const NodeId first = tree.new_leaf(sized(10, 20));
  const NodeId second = tree.new_leaf(sized(10, 40));
  Style nested = flex();
  nested.align_items = AlignItems::FlexStart;
  const NodeId inner = tree.new_with_children(nested, {first, second});
  const NodeId leaf = tree.new_leaf(sized(10, 30));
  Style outer = flex();
  outer.align_items = AlignItems::Baseline;
  const NodeId root = tree.new_with_children(outer, {inner, leaf});
  compute(tree, root, 300, 100);
  EXPECT_EQ(rect(tree.layout(inner)), (Rect{0, 10, 20, 40}));
  EXPECT_EQ(rect(tree.layout(leaf)), (Rect{20, 0, 10, 30}));
}

// The second item starts at 80 + 10 = 90. Adding the third with its gap would need 170 + 10 + 80 =
// 260, so it wraps and starts at 20 + 10 = 30.
TEST(Flex, GapsSeparateItemsAndLines) {
  Style container;
  container.flex_wrap = FlexWrap::Wrap;
  container.align_content = AlignContent::FlexStart;
  container.align_items = AlignItems::FlexStart;
  // The first value separates items in a row and the second separates lines; the percentage of the
  // second is taken from the container's height.
  container.gap = {LengthPercentage::length(10), LengthPercentage::percent(0.1f)};
  // 80 + 10 + 80 = 170 fits 200; a third item wraps below a 10 px (10 % of 100) row gap.
  Row row(container, {sized(80, 20), sized(80, 20), sized(80, 20)}, 200, 100);
  EXPECT_EQ(rects(row.tree, row.items), (std::vector<Rect>{{0, 0, 80, 20}, {90, 0, 80, 20}, {0, 30, 80, 20}}));
}

// Auto margins take the free space before justify-content sees it: one on the left gets all 300 -
// 50 = 250, and two get 125 each. Between two items, the right margin of the first takes 300 - 100
// = 200, so the second starts at 250. An auto top margin works on the other axis, giving y = 100 -
// 20 = 80, so the centring still applies to x.
TEST(Flex, AutoMarginsAbsorbFreeSpace) {
  const auto with_margins = [](LengthPercentageAuto left, LengthPercentageAuto right, LengthPercentageAuto top) {
    Style style = sized(50, 20);
    style.margin.left = left;
    style.margin.right = right;
    style.margin.top = top;
    return style;
  };
  const auto automatic = LengthPercentageAuto::auto_();
  const auto zero = LengthPercentageAuto::length(0);
  struct Case {
    std::string name;
    std::vector<Style> items;
    std::vector<Rect> expected;
  };
  const std::vector<Case> cases = {
      {"left auto pushes to the end", {with_margins(automatic, zero, zero)}, {{250, 0, 50, 20}}},
      {"both sides centre", {with_margins(automatic, automatic, zero)}, {{125, 0, 50, 20}}},
      {"between two items",
       {with_margins(zero, automatic, zero), sized(50, 20)},
       {{0, 0, 50, 20}, {250, 0, 50, 20}}},
      {"a top auto margin pushes down; justify still places the item",
       {with_margins(zero, zero, automatic)},
       {{125, 80, 50, 20}}},
  };
  for (const Case& c : cases) {
    Style container;
    container.justify_content = AlignContent::Center;  // ignored while auto margins take the space
    Row row(container, c.items);
    EXPECT_EQ(rects(row.tree, row.items), c.expected) << c.name;
  }
}

// Shrinking is on by default, so the leaf would drop from 150 to the row's 100. With visible
// overflow the automatic minimum holds it at its content width, and it sticks out of the row.
TEST(Flex, AutomaticMinimumSizeDependsOnOverflow) {
  struct Case {
    Overflow overflow;
    float width;
  };
  // A leaf whose content is 150 wide at min-content, in a 100 px row.
  const std::vector<Case> cases = {
      {Overflow::Visible, 150},
      {Overflow::Clip, 100},
      {Overflow::Hidden, 100},
      {Overflow::Scroll, 100},
  };
  for (const Case& c : cases) {
    TestTree tree;
    Style style;
    style.overflow = {c.overflow, c.overflow};
    // This measure reports 150 whatever space it is offered, so the content never wraps to fit.
    const NodeId leaf = tree.new_leaf_with_context(style, content(150, 10));
    const NodeId root = tree.new_with_children(flex(), {leaf});
    compute(tree, root, 100, 100);
    EXPECT_EQ(tree.layout(leaf).size.width, c.width) << static_cast<int>(c.overflow);
  }
}

// The first item cannot grow, so its minimum of 120 leaves 180 for the other two. An even split
// would be 90 each; the maximum stops the second at 30, and the last takes 300 - 120 - 30 = 150.
TEST(Flex, ExplicitMinimumAndMaximumClampTheLine) {
  Style floor = basis(0, 0, 1);
  floor.min_size.width = px(120);
  Style ceiling = basis(0, 1);
  ceiling.max_size.width = px(30);
  Row row(Style{}, {floor, ceiling, basis(0, 1)}, 300);
  EXPECT_EQ(rects(row.tree, row.items),
            (std::vector<Rect>{{0, 0, 120, 100}, {120, 0, 30, 100}, {150, 0, 150, 100}}));
}

// The height must be measured at the final width. Stretched to 90, the text fits 30 + 5 + 50 = 85
// on its first line and wraps the 20, so it is 20 tall.
TEST(Flex, ColumnItemsTakeTheirContentHeightAtTheStretchedWidth) {
  // Words of 30, 50 and 20 wrap into two lines at 90 px; centred, a leaf keeps
  // its max-content width.
  TestTree tree;
  const NodeId wrapped = tree.new_leaf_with_context(Style{}, words({30, 50, 20}));
  const NodeId column = tree.new_with_children(flex(FlexDirection::Column), {wrapped});
  compute(tree, column, 90, 200);
  EXPECT_EQ(rect(tree.layout(wrapped)), (Rect{0, 0, 90, 20}));

  TestTree centred;
  Style container = flex(FlexDirection::Column);
  // Without stretching the text takes one line of 30 + 5 + 50 + 5 + 20 = 110 and sits at (200 -
  // 110) / 2 = 45.
  container.align_items = AlignItems::Center;
  const NodeId line = centred.new_leaf_with_context(Style{}, words({30, 50, 20}));
  compute(centred, centred.new_with_children(container, {line}), 200, 200);
  EXPECT_EQ(rect(centred.layout(line)), (Rect{45, 0, 110, 10}));
}

TEST(Flex, ContainerWithoutWidthFitsItsContent) {
  // A centred row inside a column is as wide as its items, not the column.
  TestTree tree;
  const NodeId a = tree.new_leaf(sized(40, 10));
  const NodeId b = tree.new_leaf(sized(60, 10));
  const NodeId row = tree.new_with_children(flex(), {a, b});
  Style column = flex(FlexDirection::Column);
  // Centring stops the column from stretching the row, so the row falls back to its content width,
  // 40 + 60 = 100, and starts at (300 - 100) / 2 = 100.
  column.align_items = AlignItems::Center;
  const NodeId root = tree.new_with_children(column, {row});
  compute(tree, root, 300, 100);
  EXPECT_EQ(rect(tree.layout(row)), (Rect{100, 0, 100, 10}));
  // Measured from the row, not from the root, where the same item would be at 140.
  EXPECT_EQ(rect(tree.layout(b)), (Rect{40, 0, 60, 10}));
}

// Sizing takes two steps. First the row's width comes from the text's full line of 110 plus the
// icon's 50, which is 160, centred at (300 - 160) / 2 = 70. Then the text grows from its basis of
// 0 into 160 - 50 = 110, just enough to stay on one line, as its height of 10 shows.
TEST(Flex, FitContentRowMakesRoomForItsGrowingText) {
  // A row sized by its content asks its flexible text for its whole line, not
  // for the basis of 0 that the text then grows from.
  TestTree tree;
  Style text_style;
  text_style.flex_grow = 1;
  text_style.flex_basis = px(0);
  const NodeId text = tree.new_leaf_with_context(text_style, words({30, 50, 20}));
  const NodeId icon = tree.new_leaf(sized(50, 10));
  const NodeId row = tree.new_with_children(flex(), {text, icon});
  Style column = flex(FlexDirection::Column);
  column.align_items = AlignItems::Center;
  const NodeId root = tree.new_with_children(column, {row});
  compute(tree, root, 300, 100);
  EXPECT_EQ(rects(tree, {row, text, icon}),
            (std::vector<Rect>{{70, 0, 160, 10}, {0, 0, 110, 10}, {110, 0, 50, 10}}));
}

// Padding comes off before the percentages apply: half of 220 - 20 is 100 and half of 120 - 20 is
// 50. Using the full box would give 110 × 60.
TEST(Flex, PercentagesResolveAgainstTheContentBox) {
  Style container;
  container.padding = geometry::Edges<LengthPercentage>::all(LengthPercentage::length(10));
  Style half;
  half.size = {percent(0.5f), percent(0.5f)};
  Row row(container, {half}, 220, 120);
  EXPECT_EQ(rect(row.tree.layout(row.items[0])), (Rect{10, 10, 100, 50}));
}

}  // namespace
}  // namespace xlayout::tests
