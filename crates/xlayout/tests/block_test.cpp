/*
 * Builds small trees, lays them out and compares the resulting rectangles with ones worked out by
 * hand, covering roots, block stacking, absolute placement and scrollbar space. A test makes its
 * leaves first, hands their ids to a parent, calls compute on the root and only then reads
 * layouts. Positions are relative to the parent's box, so a child of a padded or bordered box
 * starts at an offset even when that box is at 0, 0. Table-driven tests build a new tree for each
 * case, so no layout carries over, and print the case's name on failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"

namespace xlayout::tests {
namespace {

// Margins and insets hold a LengthPercentageAuto, whereas the fixture's px gives a Dimension for
// sizes, hence a second short form.
LengthPercentageAuto length(float value) { return LengthPercentageAuto::length(value); }

// An auto width fills a definite space, but an auto height follows the content: with margins of 10
// the root is 300 - 20 = 280 wide and 30 tall, not 200. Percentages use the offered space on each
// axis, 0.5 × 300 = 150 and 0.25 × 200 = 50. Under max-content there is no width to fill, so the
// leaf's 40 decides.
TEST(Root, SizedInTheSpaceOffered) {
  Style margined;
  margined.margin = geometry::Edges<LengthPercentageAuto>::all(length(10));
  Style halved;
  halved.size = {percent(0.5f), percent(0.25f)};
  struct Case {
    std::string name;
    Style style;
    Size<AvailableSpace> space;
    Rect expected;
  };
  const auto definite = [](float width, float height) {
    return Size<AvailableSpace>{AvailableSpace::definite(width), AvailableSpace::definite(height)};
  };
  // Each root holds one 40 × 30 leaf.
  const std::vector<Case> cases = {
      {"fills the width less its margins, placed at them", margined, definite(300, 200), {10, 10, 280, 30}},
      {"percentages of the space", halved, definite(300, 200), {0, 0, 150, 50}},
      {"max-content: as wide as its content", Style{},
       {AvailableSpace::max_content(), AvailableSpace::max_content()}, {0, 0, 40, 30}},
  };
  for (const Case& c : cases) {
    TestTree tree;
    const NodeId leaf = tree.new_leaf(sized(40, 30));
    const NodeId root = tree.new_with_children(c.style, {leaf});
    // Uses the overload that takes an AvailableSpace per axis, since the max-content case cannot
    // be written as two numbers.
    compute(tree, root, c.space);
    EXPECT_EQ(rect(tree.layout(root)), c.expected) << c.name;
  }
}

TEST(Block, ChildrenStackWithTheirWidthsAndMargins) {
  Style margined;
  // The width stays auto, so the child takes 300 - 10 - 10 = 280, and its top margin puts it at 10
  // + 10 = 20.
  margined.size.height = px(20);
  margined.margin = geometry::Edges<LengthPercentageAuto>::all(length(10));
  Style centred = sized(100, 20);
  // Two auto margins split the free 300 - 100 = 200 evenly, giving x = 100. With only the left one
  // auto, as in the next style, it takes all 200.
  centred.margin.left = centred.margin.right = LengthPercentageAuto::auto_();
  Style pushed = sized(100, 20);
  pushed.margin.left = LengthPercentageAuto::auto_();
  Style clamped;
  clamped.size.height = px(20);
  // Filling would give 300; the maximum cuts that to 120, and the child stays at the left edge.
  clamped.max_size.width = px(120);
  Style squared;
  squared.size.width = px(50);
  // The ratio is width over height, so a width of 50 gives a height of 50 / 2 = 25.
  squared.aspect_ratio = 2.0f;
  struct Case {
    std::string name;
    Style child;
    Rect expected;
  };
  // Each child follows a 10 px tall first child in a 300 px wide parent.
  const std::vector<Case> cases = {
      {"auto width fills less the margins", margined, {10, 20, 280, 20}},
      {"auto side margins centre", centred, {100, 10, 100, 20}},
      {"a left auto margin pushes right", pushed, {200, 10, 100, 20}},
      {"a maximum clamps the filled width", clamped, {0, 10, 120, 20}},
      {"the aspect ratio gives the height", squared, {0, 10, 50, 25}},
  };
  for (const Case& c : cases) {
    TestTree tree;
    Style first;
    first.size.height = px(10);
    const NodeId before = tree.new_leaf(first);
    const NodeId child = tree.new_leaf(c.child);
    const NodeId root = tree.new_with_children(Style{}, {before, child});
    compute(tree, root, 300, 200);
    EXPECT_EQ(rect(tree.layout(child)), c.expected) << c.name;
  }
}

// Checks that limits on the box change its own height only. The content height is 10 + 2 × (5 + 30
// + 5) + 10 = 100; collapsed margins would make it 95.
TEST(Block, HeightComesFromContentWithinMinAndMax) {
  struct Case {
    std::string name;
    std::optional<float> min_height;
    std::optional<float> max_height;
    float height;
  };
  // Two 30 px children with margins of 5 (which do not collapse) and 10 of padding.
  const std::vector<Case> cases = {
      {"content", std::nullopt, std::nullopt, 100},
      {"raised to the minimum", 150, std::nullopt, 150},
      {"capped at the maximum", std::nullopt, 60, 60},
  };
  for (const Case& c : cases) {
    TestTree tree;
    Style child;
    child.size.height = px(30);
    child.margin = geometry::Edges<LengthPercentageAuto>::all(length(5));
    const NodeId a = tree.new_leaf(child);
    const NodeId b = tree.new_leaf(child);
    Style parent;
    parent.padding = geometry::Edges<LengthPercentage>::all(LengthPercentage::length(10));
    if (c.min_height) parent.min_size.height = px(*c.min_height);
    if (c.max_height) parent.max_size.height = px(*c.max_height);
    const NodeId box = tree.new_with_children(parent, {a, b});
    // The box hangs under a plain root, so its minimum and maximum are tested on a block child
    // rather than on the root itself.
    const NodeId root = tree.new_with_children(Style{}, {box});
    compute(tree, root, 300, 400);
    EXPECT_EQ(tree.layout(box).size.height, c.height) << c.name;
    // The second child is at y = 10 + 40 + 5 = 55 and is 300 - 2 × 15 = 270 wide in all three
    // cases. When the box is capped at 60, the child keeps its place and height and overflows,
    // ending at 85.
    EXPECT_EQ(rect(tree.layout(b)), (Rect{15, 55, 270, 30})) << c.name;
  }
}

// The padding is 0.1 × 300 = 30 on each side, top and bottom included, so a box with empty content
// is 60 tall and leaves 300 - 60 = 240 for the inner leaf. Had the vertical padding used the
// offered height of 200, the box would be 40 tall.
TEST(Block, PercentagesTakeTheContainingBlock) {
  TestTree tree;
  // Padding percentages take the parent's width on all four sides.
  Style padded;
  padded.padding = geometry::Edges<LengthPercentage>::all(LengthPercentage::percent(0.1f));
  const NodeId inner = tree.new_leaf(Style{});
  const NodeId box = tree.new_with_children(padded, {inner});
  // A percentage height of an auto-height parent acts as auto.
  Style half_height;
  half_height.size = {percent(0.5f), percent(0.5f)};
  // The measure reports no width, so the expected 150 can only come from the percentage, while the
  // expected 12 can only come from the content.
  const NodeId halved = tree.new_leaf_with_context(half_height, content(0, 12));
  const NodeId root = tree.new_with_children(Style{}, {box, halved});
  compute(tree, root, 300, 200);
  EXPECT_EQ(rect(tree.layout(box)), (Rect{0, 0, 300, 60}));
  EXPECT_EQ(rect(tree.layout(inner)), (Rect{30, 30, 240, 0}));
  EXPECT_EQ(rect(tree.layout(halved)), (Rect{0, 60, 150, 12}));
}

// A given size is that of the border box. Padding of 10 and border of 2 take 24 from the width of
// 100, leaving the inner leaf 76 at (12, 12), and the box stays 100 × 50. The second box asks for
// 4 × 4, but its padding alone needs 5 + 5 = 10 on each axis.
TEST(Block, SizesIncludePaddingAndBorder) {
  TestTree tree;
  Style boxed = sized(100, 50);
  boxed.padding = geometry::Edges<LengthPercentage>::all(LengthPercentage::length(10));
  boxed.border_widths = geometry::Edges<LengthPercentage>::all(LengthPercentage::length(2));
  const NodeId inner = tree.new_leaf(Style{});
  const NodeId box = tree.new_with_children(boxed, {inner});
  // A box too small for its padding grows to hold it.
  Style tight = sized(4, 4);
  tight.padding = geometry::Edges<LengthPercentage>::all(LengthPercentage::length(5));
  const NodeId squeezed = tree.new_leaf(tight);
  const NodeId root = tree.new_with_children(Style{}, {box, squeezed});
  compute(tree, root, 300, 200);
  EXPECT_EQ(rect(tree.layout(box)), (Rect{0, 0, 100, 50}));
  EXPECT_EQ(rect(tree.layout(inner)), (Rect{12, 12, 76, 0}));
  EXPECT_EQ(rect(tree.layout(squeezed)), (Rect{0, 50, 10, 10}));
}

TEST(Block, DisplayNoneTakesNoRoomAndZeroesItsSubtree) {
  TestTree tree;
  const NodeId first = tree.new_leaf(sized(50, 20));
  const NodeId hidden_leaf = tree.new_leaf(sized(40, 40));
  // The size is set on purpose: if the hidden box were still laid out, the last child would land
  // at 120 instead of 20.
  Style none = sized(100, 100);
  none.display = Display::None;
  const NodeId hidden = tree.new_with_children(none, {hidden_leaf});
  const NodeId last = tree.new_leaf(sized(50, 20));
  const NodeId root = tree.new_with_children(Style{}, {first, hidden, last});
  compute(tree, root, 300, 200);
  // The hidden leaf has an ordinary style of its own; its zero rectangle comes from the parent's
  // display.
  EXPECT_EQ(rects(tree, {hidden, hidden_leaf, last}), (std::vector<Rect>{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 20, 50, 20}}));
  EXPECT_EQ(tree.layout(root).size.height, 40);
}

// The shift happens after stacking. The moved child goes 5 right and 3 up, while its neighbour
// stays at y = 20, as if the first were still at 0.
TEST(Block, RelativeInsetsShiftWithoutMovingNeighbours) {
  TestTree tree;
  Style shifted = sized(50, 20);
  shifted.inset.left = length(5);
  shifted.inset.right = length(100);  // the left inset wins
  // With the top inset auto, the bottom one applies and pushes upwards, which gives y = -3.
  shifted.inset.bottom = length(3);
  const NodeId moved = tree.new_leaf(shifted);
  const NodeId next = tree.new_leaf(sized(50, 20));
  const NodeId root = tree.new_with_children(Style{}, {moved, next});
  compute(tree, root, 300, 200);
  EXPECT_EQ(rects(tree, {moved, next}), (std::vector<Rect>{{5, -3, 50, 20}, {0, 20, 50, 20}}));
}

TEST(Absolute, PlacedAgainstThePaddingBox) {
  // Arguments run clockwise from the top, and an empty one becomes an auto inset, meaning that
  // side does not constrain the child.
  const auto inset = [](std::optional<float> top, std::optional<float> right, std::optional<float> bottom,
                        std::optional<float> left) {
    Style style;
    style.position = Position::Absolute;
    const auto side = [](std::optional<float> value) {
      return value ? LengthPercentageAuto::length(*value) : LengthPercentageAuto::auto_();
    };
    style.inset = {side(top), side(right), side(bottom), side(left)};
    return style;
  };
  // Placed from the far edges of the padding box: x = 5 + 290 - 10 - 30 = 255 and y = 5 + 190 - 10
  // - 20 = 165.
  Style sized_at_right = inset(std::nullopt, 10, 10, std::nullopt);
  sized_at_right.size = {px(30), px(20)};
  Style half = inset(0, std::nullopt, std::nullopt, 0);
  half.size = {percent(0.5f), percent(0.5f)};
  Style centred = inset(0, 0, 0, 0);
  centred.size = {px(100), px(50)};
  // With both insets and the size fixed on an axis, auto margins share what is left: x = 5 + (290
  // - 100) / 2 = 100 and y = 5 + (190 - 50) / 2 = 75.
  centred.margin = geometry::Edges<LengthPercentageAuto>::all(LengthPercentageAuto::auto_());
  struct Case {
    std::string name;
    Style child;
    Rect expected;
  };
  // The parent is 300 × 200 with a border of 5 and padding of 20: the padding
  // box is 290 × 190 at (5, 5).
  const std::vector<Case> cases = {
      {"all insets 0 fill the padding box", inset(0, 0, 0, 0), {5, 5, 290, 190}},
      {"right and bottom place a sized box", sized_at_right, {255, 165, 30, 20}},
      {"percentages of the padding box", half, {5, 5, 145, 95}},
      {"auto margins centre between insets", centred, {100, 75, 100, 50}},
      {"no insets: where the content starts", inset(std::nullopt, std::nullopt, std::nullopt, std::nullopt),
       {25, 25, 0, 0}},
  };
  // Block and flex parents must place an absolute child identically, so both run against the same
  // expectations.
  for (const Display display : {Display::Block, Display::Flex}) {
    for (const Case& c : cases) {
      TestTree tree;
      const NodeId child = tree.new_leaf(c.child);
      const NodeId sibling = tree.new_leaf(sized(10, 10));
      Style parent = sized(300, 200);
      parent.display = display;
      parent.border_widths = geometry::Edges<LengthPercentage>::all(LengthPercentage::length(5));
      parent.padding = geometry::Edges<LengthPercentage>::all(LengthPercentage::length(20));
      // The absolute child comes first; if it took part in the flow, the sibling could not stay at
      // the content corner, 5 + 20 = 25, in the cases where the child has a size.
      const NodeId root = tree.new_with_children(parent, {child, sibling});
      compute(tree, root, 500, 500);
      EXPECT_EQ(rect(tree.layout(child)), c.expected) << c.name;
      // The absolute child takes no room from its siblings.
      EXPECT_EQ(rect(tree.layout(sibling)), (Rect{25, 25, 10, 10})) << c.name;
    }
  }
}

// With its only child out of the flow, the container has no items to wrap or to share space
// around, and must still produce finite numbers. It fills the width of 300 and has no content
// height, so the overlay with zero insets is 300 × 0.
TEST(Absolute, TheOnlyChildOfAFlexContainer) {
  TestTree tree;
  Style overlay;
  overlay.position = Position::Absolute;
  overlay.inset = geometry::Edges<LengthPercentageAuto>::all(length(0));
  const NodeId child = tree.new_leaf(overlay);
  Style parent = flex();
  parent.justify_content = AlignContent::SpaceAround;
  parent.flex_wrap = FlexWrap::Wrap;
  const NodeId root = tree.new_with_children(parent, {child});
  compute(tree, root, 300, 200);
  EXPECT_EQ(rect(tree.layout(root)), (Rect{0, 0, 300, 0}));
  EXPECT_EQ(rect(tree.layout(child)), (Rect{0, 0, 300, 0}));
}

// On one line the words need 30 + 5 + 50 + 5 + 20 = 110, more than the space left, so the last
// word wraps. The label then takes the width of its longest line, 30 + 5 + 50 = 85, not the full
// 100.
TEST(Absolute, AutoWidthShrinksToFitWithoutOpposingInsets) {
  TestTree tree;
  Style floating;
  floating.position = Position::Absolute;
  floating.inset.left = LengthPercentageAuto::length(200);
  const NodeId label = tree.new_leaf_with_context(floating, words({30, 50, 20}));
  const NodeId root = tree.new_with_children(sized(300, 100), {label});
  compute(tree, root, 300, 100);
  // 100 px remain to the right: the words wrap into two lines of at most 85.
  EXPECT_EQ(rect(tree.layout(label)), (Rect{200, 0, 85, 20}));
}

TEST(Scroll, ScrollOverflowReservesTheScrollbar) {
  TestTree tree;
  const NodeId child = tree.new_leaf(Style{});
  Style scroller = sized(200, 100);
  // The pair is horizontal, then vertical. A vertical scrollbar takes its room from the width, so
  // the child gets 200 - 12 = 188.
  scroller.overflow = {Overflow::Visible, Overflow::Scroll};
  scroller.scrollbar_width = 12;
  const NodeId root = tree.new_with_children(scroller, {child});
  compute(tree, root, 300, 300);
  EXPECT_EQ(tree.layout(child).size.width, 188);
}

}  // namespace
}  // namespace xlayout::tests
