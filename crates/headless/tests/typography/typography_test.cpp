// The typography module: list numbering and markers, and the inline styles.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "geometry/pixels.h"
#include "headless/typography/typography.h"
#include "zuda/components/div.h"
#include "zuda/element/span.h"
#include "zuda/element/text.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/styled_test_element.h"
#include "zuda/testing/test_platform.h"
#include "zuda_text/testing/test_fonts.h"

namespace headless::typography {
namespace {

using geometry::px;

TEST(ListItemMarker, BulletsByLevelAndNumbersWithAFullStop) {
  const struct {
    ListType type;
    std::size_t level;
    std::uint64_t ix;
    std::string marker;
  } cases[] = {
      {ListType::Unordered, 0, 0, "\u25AA"}, {ListType::Unordered, 1, 1, "\u2022"},
      {ListType::Unordered, 2, 0, "\u25E6"}, {ListType::Unordered, 3, 0, "\u2023"},
      {ListType::Unordered, 4, 0, "\u2043"}, {ListType::Unordered, 5, 0, "\u25AA"},
      {ListType::Unordered, 7, 9, "\u25AA"}, {ListType::Ordered, 0, 10, "10."},
      {ListType::Ordered, 3, 0, "0."},
  };
  for (const auto& c : cases) {
    ListItemState item;
    item.list_type = c.type;
    item.list_level = c.level;
    item.ix = c.ix;
    EXPECT_EQ(marker_text(item), c.marker) << c.level << " " << c.ix;
  }
}

TEST(ListNumbering, CountsFromTheStartNumber) {
  ListState from_three;
  from_three.start_ix = 3;
  EXPECT_EQ(list_item_ix(from_three, 0), 3u);
  EXPECT_EQ(list_item_ix(from_three, 1), 4u);
  ListState from_zero;
  from_zero.start_ix = 0;
  EXPECT_EQ(list_item_ix(from_zero, 0), 0u);
  EXPECT_EQ(list_item_ix(ListState{}, 2), 2u);  // a bullet list counts from 0 unseen
}

TEST(InlineTypography, StrongEmphasisAndStrikethrough) {
  EXPECT_EQ(strong_text_style().font_weight, zuda::font::FontWeight{700.0f});
  EXPECT_EQ(emphasis_text_style().font_style, zuda::font::FontStyle::Italic);
  const zuda::style::TextStyleRefinement struck = strikethrough_text_style();
  ASSERT_TRUE(struck.strikethrough.has_value());
  EXPECT_EQ(struck.strikethrough->thickness, px(1));
  EXPECT_EQ(struck.strikethrough->color, std::nullopt);
  EXPECT_EQ(struck.color, std::nullopt);
  EXPECT_EQ(LinkState::new_().color_variant, 2);
  EXPECT_EQ(LinkState::new_().color, std::nullopt);
}

TEST(ListRender, NumbersFromTheStartAndTheWidestMarkerSetsEveryItemsSlot) {
  // Items 99 and 100 of a list that starts at 99: the wider marker of item
  // 100 stays on one line (its item is as tall as item 99's), and both
  // items' content starts where the widest number leaves room, further
  // right than in a list of one-digit numbers.
  auto platform = std::make_shared<zuda::testing::TestPlatform>();
  zuda_text::testing::use_linux_text_system(*platform);
  const zuda::element::SpanLayout first;
  const zuda::element::SpanLayout second;
  const zuda::element::SpanLayout short_list;
  zuda::testing::PointerScenario scenario(platform, [&](zuda::window::Window&, zuda::App&) {
    zuda::components::Div root = zuda::components::div();
    root.style().size.width = geometry::Length(px(400));
    return std::move(root)
        .child(list()
                   .set_start_ix(99)
                   .set_list_type(ListType::Ordered)
                   .child(zuda::element::span("a").set_span_layout(first))
                   .child(zuda::element::span("b").set_span_layout(second)))
        .child(list()
                   .set_start_ix(1)
                   .set_list_type(ListType::Ordered)
                   .child(zuda::element::span("c").set_span_layout(short_list)));
  });
  scenario.redraw();
  ASSERT_TRUE(first.bounds() && second.bounds() && short_list.bounds());
  EXPECT_FLOAT_EQ(second.bounds()->origin.x.value, first.bounds()->origin.x.value);
  EXPECT_GT(first.bounds()->origin.x, short_list.bounds()->origin.x);
  const float line = first.bounds()->size.height.value;
  EXPECT_FLOAT_EQ(second.bounds()->origin.y.value - first.bounds()->origin.y.value, line);
}

TEST(ListRender, AChildsOwnMarkerStandsInItsSlotCentredOnItsFirstLine) {
  // The middle item of three brings a marker of its own (a task's box, here
  // a square as large as the text): it stands at the list's left edge, its
  // middle on the middle of the item's first line (the item has two), and
  // the item's content starts where the bulleted items' content does, clear
  // of the box.
  auto platform = std::make_shared<zuda::testing::TestPlatform>();
  zuda_text::testing::use_linux_text_system(*platform);
  const zuda::element::SpanLayout first;
  const zuda::element::SpanLayout marked;
  const zuda::element::SpanLayout last;
  const zuda::testing::BoundsProbe box = std::make_shared<std::optional<geometry::Bounds<geometry::Pixels>>>();
  zuda::testing::PointerScenario scenario(platform, [&](zuda::window::Window&, zuda::App&) {
    zuda::style::Style square;
    square.size = {geometry::rems(1.0f), geometry::rems(1.0f)};
    List items = list();
    items.child_(zuda::element::span("a").set_span_layout(first));
    items.mark_next_child_(zuda::element::into_any_element(zuda::testing::StyledTestElement(square).report_bounds(box)));
    items.child_(zuda::element::span("b\nb").set_span_layout(marked));
    items.child_(zuda::element::span("c").set_span_layout(last));
    zuda::components::Div root = zuda::components::div();
    root.style().size.width = geometry::Length(px(400));
    return std::move(root).child(std::move(items));
  });
  scenario.redraw();
  ASSERT_TRUE(first.bounds() && marked.bounds() && last.bounds() && *box);
  const float line = first.bounds()->size.height.value;
  EXPECT_FLOAT_EQ(marked.bounds()->size.height.value, 2 * line);
  EXPECT_FLOAT_EQ((*box)->origin.x.value, 0.0f);
  EXPECT_FLOAT_EQ((*box)->origin.y.value + (*box)->size.height.value / 2,
                  marked.bounds()->origin.y.value + line / 2);
  EXPECT_GE(marked.bounds()->origin.x.value, (*box)->origin.x.value + (*box)->size.width.value + 4.0f);
  EXPECT_FLOAT_EQ(marked.bounds()->origin.x.value, first.bounds()->origin.x.value);
  EXPECT_FLOAT_EQ(last.bounds()->origin.x.value, first.bounds()->origin.x.value);
}

TEST(ListRenderDeathTest, RenderingTwiceOrBuildingAfterwardsStops) {
  EXPECT_DEATH(
      {
        zuda::testing::PointerScenario scenario([](zuda::window::Window& window, zuda::App& app) {
          List list = typography::list();
          (void)list.render(window, app);
          (void)list.render(window, app);
          return zuda::components::div();
        });
      },
      "take, backtrace=");
}

}  // namespace
}  // namespace headless::typography
