// The sizing rules where a flexbox-and-grid engine is easiest to get subtly
// wrong, each shown by the smallest tree it changes.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "fixture.h"

namespace xlayout::tests {
namespace {

// A style written in one expression: Css().size(44, 49).flex_basis(0).
struct Css {
  Style style;

  operator const Style&() const { return style; }  // NOLINT: reads as the style it builds

  Css&& display(Display value) && { return style.display = value, std::move(*this); }
  Css&& flex(FlexDirection direction = FlexDirection::Row) && {
    style.display = Display::Flex;
    style.flex_direction = direction;
    return std::move(*this);
  }
  Css&& grid(std::uint16_t columns, std::uint16_t rows = 0) && {
    const auto equal = [](std::uint16_t n) {
      return n ? GridTemplate{TrackRepetition{n, {TrackSizing::minmax(px(0), MaxTrackSizing::fraction(1))}}}
               : GridTemplate{};
    };
    style.display = Display::Grid;
    style.grid_template_columns = equal(columns);
    style.grid_template_rows = equal(rows);
    return std::move(*this);
  }
  // Explicit tracks of the given sizings.
  Css&& tracks(std::vector<TrackSizing> columns, std::vector<TrackSizing> rows) && {
    style.display = Display::Grid;
    style.grid_template_columns = {TrackRepetition{1, std::move(columns)}};
    style.grid_template_rows = {TrackRepetition{1, std::move(rows)}};
    return std::move(*this);
  }
  Css&& size(Dimension width, Dimension height) && { return style.size = {width, height}, std::move(*this); }
  Css&& size(float width, float height) && { return std::move(*this).size(px(width), px(height)); }
  Css&& width(float value) && { return style.size.width = px(value), std::move(*this); }
  Css&& height(Dimension value) && { return style.size.height = value, std::move(*this); }
  Css&& max_width(float value) && { return style.max_size.width = px(value), std::move(*this); }
  Css&& min_height(float value) && { return style.min_size.height = px(value), std::move(*this); }
  Css&& ratio(float value) && { return style.aspect_ratio = value, std::move(*this); }
  Css&& flex_basis(Dimension value) && { return style.flex_basis = value, std::move(*this); }
  Css&& flex_basis(float value) && { return std::move(*this).flex_basis(px(value)); }
  Css&& grow(float value) && { return style.flex_grow = value, std::move(*this); }
  Css&& no_shrink() && { return style.flex_shrink = 0, std::move(*this); }
  Css&& wrap() && { return style.flex_wrap = FlexWrap::Wrap, std::move(*this); }
  Css&& align_items(AlignItems value) && { return style.align_items = value, std::move(*this); }
  Css&& align_self(AlignItems value) && { return style.align_self = value, std::move(*this); }
  Css&& justify(AlignContent value) && { return style.justify_content = value, std::move(*this); }
  Css&& overflow(Overflow value) && { return style.overflow = {value, value}, std::move(*this); }
  Css&& scrollbar(float width) && { return style.scrollbar_width = width, std::move(*this); }
  Css&& padding(float value) && {
    return style.padding = geometry::Edges<LengthPercentage>::all(LengthPercentage::length(value)), std::move(*this);
  }
  Css&& padding_left(LengthPercentage value) && { return style.padding.left = value, std::move(*this); }
  Css&& vertical_padding(float value) && {
    style.padding.top = style.padding.bottom = LengthPercentage::length(value);
    return std::move(*this);
  }
  Css&& margin_top(LengthPercentageAuto value) && { return style.margin.top = value, std::move(*this); }
  Css&& auto_margins() && {
    return style.margin = geometry::Edges<LengthPercentageAuto>::all(LengthPercentageAuto::auto_()), std::move(*this);
  }
  Css&& absolute() && { return style.position = Position::Absolute, std::move(*this); }
  // Insets; none for auto.
  Css&& inset(std::optional<float> top, std::optional<float> right, std::optional<float> bottom,
              std::optional<float> left) && {
    const auto side = [](std::optional<float> value) {
      return value ? LengthPercentageAuto::length(*value) : LengthPercentageAuto::auto_();
    };
    style.inset = {side(top), side(right), side(bottom), side(left)};
    return std::move(*this);
  }
  Css&& row(GridPlacement start, GridPlacement end) && { return style.grid_row = {start, end}, std::move(*this); }
  Css&& column(GridPlacement start, GridPlacement end) && {
    return style.grid_column = {start, end}, std::move(*this);
  }
};

// A node of a test tree: its style, its measure if it is a measured leaf, and
// its children.
struct Shape {
  Style style;
  std::optional<Measure> measure;
  std::vector<Shape> children;
};

Shape node(const Style& style, std::vector<Shape> children = {}) { return {style, std::nullopt, std::move(children)}; }
Shape text(const Style& style, Measure measure) { return {style, std::move(measure), {}}; }

// Builds `shape` into `tree`; `order` gets every node, parents before their children.
NodeId build(TestTree& tree, const Shape& shape, std::vector<NodeId>& order) {
  const std::size_t slot = order.size();
  order.emplace_back();
  std::vector<NodeId> children;
  for (const Shape& child : shape.children) children.push_back(build(tree, child, order));
  order[slot] = shape.measure ? tree.new_leaf_with_context(shape.style, *shape.measure)
                              : tree.new_with_children(shape.style, children);
  return order[slot];
}

bool near(const Rect& a, const Rect& b) {
  const auto close = [](float x, float y) { return std::abs(x - y) < 0.01f; };
  return close(a.x, b.x) && close(a.y, b.y) && close(a.width, b.width) && close(a.height, b.height);
}

const Size<AvailableSpace> kMinContent = {AvailableSpace::min_content(), AvailableSpace::max_content()};
const Size<AvailableSpace> kMaxContent = {AvailableSpace::max_content(), AvailableSpace::max_content()};

Size<AvailableSpace> space(float width, float height) {
  return {AvailableSpace::definite(width), AvailableSpace::definite(height)};
}

GridPlacement line(std::int16_t at) { return GridPlacement::line_at(at); }
GridPlacement span(std::uint16_t count) { return GridPlacement::span_of(count); }
LengthPercentageAuto percent_of_width(float fraction) { return LengthPercentageAuto::percent(fraction); }

TEST(CssRules, EachRuleOnItsSmallestTree) {
  struct Case {
    std::string rule;
    Shape tree;
    Size<AvailableSpace> space;
    std::vector<Rect> expected;  // every node, parents first, before rounding
  };
  const std::vector<Case> cases = {
      {"a flex item's automatic minimum comes from its content, not its own size",
       node(Css().flex().size(200, 50),
            {node(Css().size(44, 49).flex_basis(0)),
             text(Css().size(px(147.5f), Dimension::auto_()).flex_basis(69.75f), words({37, 10}, 5, 9))}),
       space(400, 400),
       {{0, 0, 200, 50}, {0, 0, 0, 49}, {0, 0, 69.75f, 50}}},
      {"a min-content root is sized first, then laid out at that size: percentages resolve",
       node(Css().padding_left(LengthPercentage::percent(0.1f)), {node(Css().size(80, 10))}),
       kMinContent,
       {{0, 0, 80, 10}, {8, 0, 80, 10}}},
      {"under a min-content question a content basis is the item's max-content size",
       node(Css().flex(), {text(Css().no_shrink(), words({30, 50}))}),
       kMinContent,
       {{0, 0, 85, 10}, {0, 0, 85, 10}}},
      {"stretch in a wrapping container reaches the item's line, not the container",
       node(Css().flex().wrap().size(200, 100),
            {node(Css().size(80, 20)), node(Css().width(80)), node(Css().size(80, 30))}),
       space(400, 400),
       {{0, 0, 200, 100}, {0, 0, 80, 20}, {80, 0, 80, 45}, {0, 45, 80, 30}}},
      {"fr tracks under a min-content constraint have a flex fraction of 0",
       node(Css().grid(2), {text(Style{}, words({13, 15, 60}, 5, 12))}),
       kMinContent,
       {{0, 0, 0, 36}, {0, 0, 0, 36}}},
      {"stretch beats an aspect ratio for a cross size that only the ratio gives",
       node(Css().flex().size(300, 100), {node(Css().width(50).ratio(1))}),
       space(400, 400),
       {{0, 0, 300, 100}, {0, 0, 50, 100}}},
      {"the ratio transfers from the flexed main size",
       node(Css().flex().size(416, 300).align_items(AlignItems::Start), {node(Css().width(67).ratio(3).grow(1))}),
       space(500, 500),
       {{0, 0, 416, 300}, {0, 0, 416, 416.0f / 3}}},
      {"an explicit stretch in a grid beats the ratio; unset, the ratio sizes the item",
       node(Css().grid(2, 1).size(200, 100),
            {node(Css().ratio(4).align_self(AlignItems::Stretch)), node(Css().ratio(4))}),
       space(400, 400),
       {{0, 0, 200, 100}, {0, 0, 100, 100}, {100, 0, 100, 25}}},
      {"an absolute box takes the ratio from its final width: between insets, or raised to its padding",
       node(Css().size(300, 200), {node(Css().absolute().inset(0, 0, 0, 0).ratio(2)),
                                   node(Css().absolute().inset(0, 0, std::nullopt, 0).ratio(2)),
                                   node(Css().absolute().ratio(0.5f).width(30).padding(20))}),
       space(400, 400),
       {{0, 0, 300, 200}, {0, 0, 300, 200}, {0, 0, 300, 150}, {0, 0, 40, 80}}},
      {"a box with a ratio is never shorter than its content",
       node(Css().size(300, 200), {text(Css().width(100).ratio(4), words({30}, 5, 40)),
                                   node(Css().width(100).ratio(4), {node(Css().size(10, 40))})}),
       space(400, 400),
       {{0, 0, 300, 200}, {0, 0, 100, 40}, {0, 40, 100, 40}, {0, 0, 10, 40}}},
      {"the auto height of a column sums its items' flex bases",
       node(Css().flex(FlexDirection::Column), {text(Css().flex_basis(100), words({28, 57, 44}, 5, 12))}),
       space(200, 200),
       {{0, 0, 200, 100}, {0, 0, 200, 100}}},
      {"a scroll box's minimum height leaves out its scroll bar",
       node(Css().size(100, 100),
            {node(Css().overflow(Overflow::Scroll).scrollbar(8).size(px(54.7f), px(15.5f)).padding(5))}),
       space(400, 400),
       {{0, 0, 100, 100}, {0, 0, 54.7f, 15.5f}}},
      {"a grid item's percentage margins take its area's width",
       node(Css().grid(2).width(200), {node(Css().margin_top(percent_of_width(0.1f)))}),
       space(400, 400),
       {{0, 0, 200, 10}, {0, 10, 100, 0}}},
      {"percentages of a flex item's content height do not resolve",
       node(Css().flex().size(300, 200).align_items(AlignItems::Start),
            {node(Css().width(20), {node(Css().size(px(50), percent(0.4f))), node(Css().size(10, 77))})}),
       space(400, 400),
       {{0, 0, 300, 200}, {0, 0, 20, 77}, {0, 0, 50, 0}, {0, 0, 10, 77}}},
      {"a percentage cross size that does not resolve is not stretched",
       node(Css().flex(), {node(Css().size(20, 25)), node(Css().size(px(30), percent(0.2f)))}),
       kMinContent,
       {{0, 0, 50, 25}, {0, 0, 20, 25}, {20, 0, 30, 0}}},
      {"percentages of a grid item's content height do not resolve",
       node(Css().grid(1, 1).size(200, 100).align_items(AlignItems::Start),
            {node(Style{}, {node(Css().size(px(50), percent(0.4f))), node(Css().size(10, 30))})}),
       space(400, 400),
       {{0, 0, 200, 100}, {0, 0, 200, 30}, {0, 0, 50, 0}, {0, 0, 10, 30}}},
      {"a scroll box contributes no minimum to an auto grid row",
       node(Css().grid(1).size(100, 100),
            {node(Css().overflow(Overflow::Scroll), {node(Css().size(10, 200))}), node(Css().size(10, 30))}),
       space(400, 400),
       {{0, 0, 100, 100}, {0, 0, 100, 70}, {0, 0, 10, 200}, {0, 70, 10, 30}}},
      {"a percentage flex basis in an auto-height column is the content",
       node(Css().flex(FlexDirection::Column).width(200),
            {text(Css().height(px(50)).flex_basis(percent(0.5f)), words({20}, 5, 12))}),
       space(400, 400),
       {{0, 0, 200, 12}, {0, 0, 200, 12}}},
      {"a wrapping container's min-content width takes each item's larger of content and size",
       node(Css().flex().wrap(), {text(Css().width(20), words({50}))}),
       kMinContent,
       {{0, 0, 50, 10}, {0, 0, 20, 10}}},
      {"auto margins centre a grid item in its area",
       node(Css().grid(2, 1).size(200, 100), {node(Css().size(40, 20).auto_margins())}),
       space(400, 400),
       {{0, 0, 200, 100}, {30, 40, 40, 20}}},
      {"the flex base size is not clamped, only the hypothetical main size",
       node(Css().flex().size(300, 10),
            {text(Css().max_width(50).overflow(Overflow::Hidden), content(100, 10)), node(Css().flex_basis(300))}),
       space(400, 400),
       {{0, 0, 300, 10}, {0, 0, 50, 10}, {50, 0, 250, 10}}},
      {"extra space of a spanning item fills the tracks up to their growth limits first",
       // The second item cannot share the first one's cell: it gets an
       // implicit column, empty and so 0 wide.
       node(Css().grid(1).width(100),
            {node(Css().height(px(55)).row(line(1), span(2))), node(Css().height(px(11)).row(line(2), line(3)))}),
       space(400, 400),
       {{0, 0, 100, 55}, {0, 0, 100, 55}, {100, 44, 0, 11}}},
      {"an absolute child without insets sits where the container would place a sole item",
       node(Css().flex().size(200, 100).justify(AlignContent::Center).align_items(AlignItems::Center),
            {node(Css().absolute().size(40, 20))}),
       space(400, 400),
       {{0, 0, 200, 100}, {80, 40, 40, 20}}},
      {"an absolute child of a block without insets sits below the children before it",
       node(Css().size(200, 100), {node(Css().size(50, 30)), node(Css().absolute().size(40, 20))}),
       space(400, 400),
       {{0, 0, 200, 100}, {0, 0, 50, 30}, {0, 30, 40, 20}}},
      {"grid lines before the first add implicit tracks at the start",
       node(Css().grid(2).width(200), {text(Css().column(line(-4), line(-3)), content(30, 10)),
                                       text(Style{}, content(20, 10))}),
       space(400, 400),
       {{0, 0, 200, 10}, {0, 0, 30, 10}, {30, 0, 85, 10}}},
      {"an item with a ratio, stretched, is never shorter than the ratio makes it",
       // Stretched to the line's 40, the first item's base size is 40 × 2 = 80
       // (base size from the ratio), and so is its min-content width, its
       // automatic minimum (content size suggestion). The 40 of overflow all
       // comes out of the second: 60 − 40 = 20.
       node(Css().flex().size(100, 40), {node(Css().ratio(2)), node(Css().width(60))}),
       space(400, 400),
       {{0, 0, 100, 40}, {0, 0, 80, 40}, {80, 0, 20, 40}}},
      {"a percentage basis acts as auto while a row's width comes from its items",
       // Under max-content the item contributes its width, 80, as with an
       // auto basis (intrinsic main size). Laid out at 80, the basis is
       // 50 % = 40, above the automatic minimum min(80, content 30) = 30.
       node(Css().flex(), {text(Css().width(80).flex_basis(percent(0.5f)), content(30, 10))}),
       kMaxContent,
       {{0, 0, 80, 10}, {0, 0, 40, 10}}},
      {"a ratio carries the minimum cross size over after the padding floor",
       // The min-height of 5 is a border-box size under 40 of vertical
       // padding, so it is 40 (box-sizing: border-box); through the ratio 1
       // that is an automatic minimum width of 40 (content size suggestion
       // clamped by the transferred minimum). The second item gets 100 − 40.
       node(Css().flex().width(100).align_items(AlignItems::Start),
            {node(Css().ratio(1).min_height(5).vertical_padding(20)), node(Css().width(100))}),
       space(400, 400),
       {{0, 0, 100, 40}, {0, 0, 40, 40}, {40, 0, 60, 0}}},
      {"a grid item with a ratio stretched into a fixed row takes its width from it",
       // Stretched into the 50 px row, the item is 50 high while the columns
       // are sized (rows of definite size count at that size), so its min-
       // and max-content widths are 50 × 2 = 100: the auto column's minimum
       // and limit (automatic minimum of a grid item). 1fr takes the other 200.
       node(Css().tracks({TrackSizing::auto_(), TrackSizing::minmax(px(0), MaxTrackSizing::fraction(1))},
                         {TrackSizing::minmax(px(50), MaxTrackSizing::length(50))})
                .width(300),
            {node(Css().ratio(2).align_self(AlignItems::Stretch))}),
       space(400, 400),
       {{0, 0, 300, 50}, {0, 0, 100, 50}}},
      {"a scroll bar's gutter counts in the shrink weight",
       // 120 of bases in 100. Each item gives up a share in proportion to its
       // shrink factor × inner base size, basis less padding and border only:
       // 60 and 60, so each gives up 10 of the 20.
       node(Css().flex().size(100, 20),
            {node(Css().overflow(Overflow::Scroll).scrollbar(10).flex_basis(60)), node(Css().flex_basis(60))}),
       space(400, 400),
       {{0, 0, 100, 20}, {0, 0, 50, 20}, {50, 0, 50, 20}}},
      {"an absolute box between two insets stretches whatever its ratio",
       // Between left 0 and right 0 the auto width is the stretch-fit size,
       // 300 − 0 − 0 = 300, as for any box; with its height of 50 definite too,
       // the ratio has no auto size left to give (it would make the width 100).
       node(Css().size(300, 200), {node(Css().absolute().inset(0, 0, std::nullopt, 0).height(px(50)).ratio(2))}),
       space(400, 400),
       {{0, 0, 300, 200}, {0, 0, 300, 50}}},
  };
  for (const Case& c : cases) {
    TestTree tree;
    std::vector<NodeId> nodes;
    const NodeId root = build(tree, c.tree, nodes);
    compute(tree, root, c.space);
    const std::vector<Rect> got = unrounded_rects(tree, nodes);
    ASSERT_EQ(got.size(), c.expected.size()) << c.rule;
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_PRED2(near, got[i], c.expected[i]) << c.rule << ", node " << i;
  }
}

}  // namespace
}  // namespace xlayout::tests
