/*
 * Draws a list of equal-height items in a test window and checks which index ranges it asks its
 * renderer for, where the items land and how the scroll offset is clamped. ListScene is the
 * harness for a list 200 px tall: a test sets an offset on the scene's handle or changes its
 * setup, calls draw(), then reads back asked, placed and the handle. Constructing a ListScene
 * already draws one frame. The expected numbers come from arithmetic: 200 px less the content
 * height is the furthest offset, and offsets are zero or negative.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "geometry/length.h"
#include "xstd/range.h"
#include "zuda/components/scroll_handle.h"
#include "zuda/components/uniform_list.h"
#include "zuda/mouse/scroll_delta.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/styled_test_element.h"
#include "zuda/window/window.h"

namespace zuda::tests {
namespace {

using geometry::Pixels;
using geometry::px;
using window::Window;
using zuda::testing::StyledTestElement;

constexpr color::Hsla kRowColour{0.3f, 0.6f, 0.5f, 1.0f};

struct ListSetup {
  std::size_t count = 100;
  float item_height = 20;
  float padding_top = 0;
  float padding_bottom = 0;
  // The width of the top and of the bottom border.
  float border = 0;
  // How many elements the renderer gives per call; one per index when absent.
  std::optional<std::size_t> returned = std::nullopt;
  // False: no tracked handle, and the caller took the vertical scrolling away.
  bool scrolls = true;
};

struct PlacedItem {
  std::size_t ix;
  geometry::Bounds<Pixels> bounds;

  friend bool operator==(const PlacedItem&, const PlacedItem&) = default;
};

// A 100 × 200 uniform list at the window's origin, tracking `handle`, whose
// items are plain boxes of the setup's height. Each frame records the
// ranges the renderer was asked for and where the items were prepainted.
class ListScene {
 public:
  explicit ListScene(ListSetup setup) : setup(setup) {}

  // The next frame, drawn in full.
  void draw() { scenario.redraw(); }

  // Read by build() in each frame, so a test can change it between draws. It and the members below
  // must be declared before scenario, whose first frame already uses them.
  ListSetup setup;
  // The list tracks its owner's handle's base, as a grid's body does.
  components::UniformListScrollHandle owner;
  // Shares its state with the handle that build() fetches from owner; that is how set_offset()
  // reaches the list and how a clamped offset comes back.
  components::ScrollHandle handle = owner.scroll_handle();
  std::vector<xstd::Range> asked;
  std::vector<PlacedItem> placed;
  zuda::testing::PointerScenario scenario{[this](Window&, App&) { return build(); }};

 private:
  components::Div build() {
    // The records cover one frame; without clearing, the ranges of successive frames would add up.
    asked.clear();
    placed.clear();
    components::UniformList list = components::uniform_list(
        "list", setup.count, [this](xstd::Range range, Window&, App&) {
          asked.push_back(range);
          std::vector<StyledTestElement> items;
          // A set `returned` replaces the count asked for, in the measuring call as well as in the
          // visible one. With 20 returned for {1, 12}, indexes 1 to 20 are built although the
          // range holds 11.
          const std::size_t count = setup.returned.value_or(range.size());
          for (std::size_t ix = range.start; ix < range.start + count; ++ix) items.push_back(item(ix));
          return items;
        });
    list.style().size.width = geometry::Length(px(100));
    // The 200 px include padding and borders: with 2 px borders 196 px are left inside, so 15 rows
    // of 20 px scroll to 196 - 300 = -104 at most.
    list.style().size.height = geometry::Length(px(200));
    list.style().padding.top = geometry::DefiniteLength(px(setup.padding_top));
    list.style().padding.bottom = geometry::DefiniteLength(px(setup.padding_bottom));
    list.style().border_widths.top = px(setup.border);
    list.style().border_widths.bottom = px(setup.border);
    // Visible overflow and no tracked handle leave the list without a scroll offset, the state the
    // death test needs.
    if (!setup.scrolls) {
      list.style().overflow.y = xlayout::Overflow::Visible;
      return zuda::testing::box_at(0, 0, 400, 300).child(std::move(list));
    }
    return zuda::testing::box_at(0, 0, 400, 300).child(std::move(list).track_scroll(owner.scroll_handle()));
  }

  StyledTestElement item(std::size_t ix) {
    style::Style style;
    style.size.height = px(setup.item_height);
    style.background = kRowColour;
    // Records at prepaint, not when the element is built: item 0, built to be measured, leaves no
    // entry when it is out of view.
    return StyledTestElement(style).on_prepaint(
        [this, ix](const element::UniqueElementId*, const geometry::Bounds<Pixels>& bounds, Window&, App&) {
          placed.push_back({ix, bounds});
        });
  }
};

geometry::Point<Pixels> offset_y(float y) { return {px(0), px(y)}; }

// Every item of `range` at its place: `top` is where item 0 would start.
std::vector<PlacedItem> rows(xstd::Range range, float top, float height, float width = 100) {
  std::vector<PlacedItem> out;
  for (std::size_t ix = range.start; ix < range.end; ++ix) {
    out.push_back({ix, {{px(0), px(top + height * static_cast<float>(ix))}, {px(width), px(height)}}});
  }
  return out;
}

TEST(UniformList, RendersTheItemsCutByBothEdgesAndNoneBeyondTheCount) {
  // At offset -30, item 1 spans -10 to 10 and item 11 spans 190 to 210, so both are cut and the
  // half-open range is {1, 12}. With 50 px of bottom padding 150 px remain, and item 7, from 140
  // to 160, is the last.
  const struct {
    const char* name;
    ListSetup setup;
    float offset;
    xstd::Range expected;
    float expected_offset;
  } cases[] = {
      {"at the top", {}, 0, {0, 10}, 0},
      {"cut by both edges", {}, -30, {1, 12}, -30},
      {"fewer items than fit", {.count = 3}, 0, {0, 3}, 0},
      {"scrolled to the end", {.count = 15}, -100, {5, 15}, -100},
      {"scrolled past the end: clamped first", {.count = 15}, -500, {5, 15}, -100},
      {"an item up in the top padding band is still rendered", {.padding_top = 10}, -45, {1, 12}, -45},
      {"zero item height: every item", {.count = 7, .item_height = 0}, -40, {0, 7}, 0},
      {"items starting in the bottom padding band are not", {.padding_bottom = 50}, 0, {0, 8}, 0},
      {"bordered, scrolled past the end: the last item ends at the bottom inside the borders",
       {.count = 15, .border = 2},
       -500,
       {5, 15},
       -104},
  };
  for (const auto& c : cases) {
    ListScene scene(c.setup);
    scene.handle.set_offset(offset_y(c.offset));
    scene.draw();

    EXPECT_EQ(scene.asked, (std::vector<xstd::Range>{{0, 1}, c.expected}))
        << c.name << ": item 0 measured, then the visible range, and nothing else";
    EXPECT_EQ(scene.handle.offset(), offset_y(c.expected_offset)) << c.name;
    // The rows must sit at the clamped offset, not the requested one. In the bordered case the top
    // is 2 - 104 = -102, so item 14 runs from 178 to 198, just inside the bottom border.
    EXPECT_EQ(scene.placed,
              rows(c.expected, c.setup.border + c.setup.padding_top + c.expected_offset, c.setup.item_height))
        << c.name;
  }
}

// Inferring its size, the list is as tall as its items inside a column that
// may hold up to 200 px: a short list sizes the column, a long one is held
// to the column's limit and renders only what shows there.
TEST(UniformList, InferringItsSizeItIsAsTallAsItsItemsWithinItsContainer) {
  constexpr color::Hsla kListColour{0.7f, 0.6f, 0.5f, 1.0f};
  const struct {
    const char* name;
    std::size_t count;
    float expected_height;
    xstd::Range expected_visible;
  } cases[] = {
      {"three items", 3, 60, {0, 3}},
      {"a hundred items, held to the column", 100, 200, {0, 10}},
  };
  for (const auto& c : cases) {
    std::vector<xstd::Range> asked;
    zuda::testing::PointerScenario scenario{[&](Window&, App&) {
      components::UniformList list =
          components::uniform_list("list", c.count,
                                   [&](xstd::Range range, Window&, App&) {
                                     asked.push_back(range);
                                     std::vector<StyledTestElement> items;
                                     for (std::size_t ix = range.start; ix < range.end; ++ix) {
                                       style::Style style;
                                       style.size.height = px(20);
                                       style.size.width = px(50);
                                       items.emplace_back(style);
                                     }
                                     return items;
                                   })
              .with_sizing_behavior(components::UniformListSizingBehavior::Infer);
      list.style().background = style::Background(kListColour);
      components::Div column = components::div();
      column.style().display = style::Display::Flex;
      column.style().flex_direction = style::FlexDirection::Column;
      column.style().max_size.height = geometry::Length(px(200));
      return zuda::testing::box_at(0, 0, 400, 300).child(std::move(column).child(std::move(list)));
    }};
    // Construction has already drawn and recorded a frame; clearing leaves the calls of the
    // redraw, of which the visible range is the last.
    asked.clear();
    scenario.redraw();
    const std::optional<geometry::Bounds<Pixels>> drawn = scenario.update([&](Window& window, App&) {
      std::optional<geometry::Bounds<Pixels>> found;
      for (const scene::Quad& quad : window.rendered_frame().scene.quads()) {
        // The list's quad is found by its fill, which nothing else here is given. Its numbers are
        // copied into px unconverted, so the expected heights assume that scene units equal px.
        if (quad.fill.color == kListColour) {
          found = geometry::Bounds<Pixels>{{px(quad.bounds.origin.x.value), px(quad.bounds.origin.y.value)},
                                           {px(quad.bounds.size.width.value), px(quad.bounds.size.height.value)}};
        }
      }
      return found;
    });
    ASSERT_TRUE(drawn) << c.name;
    EXPECT_FLOAT_EQ(drawn->size.height.value, c.expected_height) << c.name;
    ASSERT_FALSE(asked.empty()) << c.name;
    EXPECT_EQ(asked.back(), c.expected_visible) << c.name;
  }
}

TEST(UniformList, AShrinkingCountPullsTheOffsetDownAndLeavesZeroAlone) {
  // The furthest offset is 200 less the content height, or 0 if the content fits. Fifty items give
  // 200 - 1000 = -800, so -1800 is pulled to it while -200 stands; four items take 80 px, so the
  // offset returns to 0.
  const struct {
    const char* name;
    std::size_t before;
    float offset;
    std::size_t after;
    float expected_offset;
  } cases[] = {
      {"scrolled to the end, half the items gone: the last ends at the bottom", 100, -1800, 50, -800},
      {"at the top: stays", 100, 0, 5, 0},
      {"mid-list with room below: stays", 100, -200, 50, -200},
      {"fewer than fit: back to the top", 100, -1000, 4, 0},
  };
  for (const auto& c : cases) {
    ListScene scene({.count = c.before});
    scene.handle.set_offset(offset_y(c.offset));
    scene.draw();
    ASSERT_EQ(scene.handle.offset(), offset_y(c.offset)) << c.name;

    scene.setup.count = c.after;
    scene.draw();
    EXPECT_EQ(scene.handle.offset(), offset_y(c.expected_offset)) << c.name;
    ASSERT_FALSE(scene.placed.empty()) << c.name;
    EXPECT_LE(scene.placed.back().ix, c.after - 1) << c.name << ": never past the count";
  }

  // The handle sees the shrunk content: 50 items of 20 px in a 200 px list.
  ListScene scene({.count = 50});
  // No draw() is needed first: constructing the scene has drawn the frame from which the handle
  // takes its limits.
  EXPECT_EQ(scene.handle.max_offset(), (geometry::Size<Pixels>{px(0), px(800)}));
}

TEST(UniformList, ElementsArePairedWithTheRangeByPosition) {
  const struct {
    const char* name;
    std::size_t returned;
    std::vector<xstd::Range> asked;
    std::vector<PlacedItem> placed;
  } cases[] = {
      {"fewer: each at its paired index", 2, {{0, 1}, {1, 12}}, rows({1, 3}, -30, 20)},
      {"more: the surplus is dropped", 20, {{0, 1}, {1, 12}}, rows({1, 12}, -30, 20)},
      // Nothing to measure: the height is 0, so every index is asked for.
      {"none", 0, {{0, 1}, {0, 100}}, {}},
  };
  // At offset -30 the visible rows are 1 to 11. Two elements fill indexes 1 and 2; of twenty, the
  // first eleven are used.
  for (const auto& c : cases) {
    ListScene scene({.returned = c.returned});
    scene.handle.set_offset(offset_y(-30));
    scene.draw();
    EXPECT_EQ(scene.asked, c.asked) << c.name;
    EXPECT_EQ(scene.placed, c.placed) << c.name;
  }
}

// With no item there is nothing to measure, so even the {0, 1} call is left out, and the offset of
// -50 falls back to 0.
TEST(UniformList, AnEmptyListNeverCallsItsRenderer) {
  ListScene scene({.count = 0});
  scene.handle.set_offset(offset_y(-50));
  scene.draw();
  EXPECT_TRUE(scene.asked.empty());
  EXPECT_TRUE(scene.placed.empty());
  EXPECT_EQ(scene.handle.offset(), offset_y(0));
  EXPECT_EQ(scene.handle.max_offset(), (geometry::Size<Pixels>{}));
}

TEST(UniformList, TheWheelScrollsItAndTheNextFrameRendersAndPaintsTheLaterItems) {
  ListScene scene({});
  scene.scenario.scroll(50, 50, mouse::ScrollDelta::Pixels{px(0), px(-50)});
  EXPECT_EQ(scene.handle.offset(), offset_y(-50));
  scene.draw();
  // At -50, item 2 spans -10 to 10 and item 12 spans 190 to 210, hence {2, 13}. Taking back()
  // passes over the measuring call.
  EXPECT_EQ(scene.asked.back(), (xstd::Range{2, 13}));
  EXPECT_EQ(scene.placed, rows({2, 13}, -50, 20));
  // The rows have a background and the list is given none, so 11 quads mean that the 11 placed
  // rows were painted.
  const std::size_t painted = scene.scenario.update(
      [](Window& window, App&) { return window.rendered_frame().scene.quads().size(); });
  EXPECT_EQ(painted, scene.placed.size()) << "one quad per visible row";
}

TEST(UniformListDeathTest, AListWithoutAScrollOffsetStops) {
  // Constructing the scene is enough to trigger the stop, since that draws the first frame.
  // EXPECT_DEATH runs the statement in a child process, so the test program itself survives.
  EXPECT_DEATH(ListScene({.scrolls = false}), "a uniform list needs a scroll offset");
}

}  // namespace
}  // namespace zuda::tests
