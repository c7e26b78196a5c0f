/*
 * Checks the virtual list in two layers: first the slot arithmetic on plain values, then the
 * element itself drawn in a test window. For the second layer ListScene rebuilds the list on each
 * frame from its ListSetup, and two callbacks write down what happened: the builder notes the
 * ranges asked for, the prepaint hook notes where items landed. A test changes the setup or the
 * scroll handle, calls draw() and compares these records. Constructing a scene already draws one
 * frame, so a change made afterwards shows only after another draw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "geometry/length.h"
#include "headless/virtual_list/virtual_list.h"
#include "virtual_list/item_plan.h"
#include "xstd/range.h"
#include "zuda/components/scroll_handle.h"
#include "zuda/mouse/scroll_delta.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/styled_test_element.h"
#include "zuda/window/window.h"

namespace headless::virtual_list {
namespace {

using geometry::Axis;
using geometry::Bounds;
using geometry::Pixels;
using geometry::px;
using geometry::Size;
using zuda::app::App;
using zuda::testing::StyledTestElement;
using zuda::window::Window;

// NaN is unequal even to itself, so a list holding it matches by identity but not by value; the
// tests use it to tell the two comparisons apart.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Each call allocates a new list, so two calls with the same values give different pointers, and
// comparing two ItemSizes with EXPECT_EQ tests identity, not contents.
ItemSizes sizes_of(std::vector<Size<Pixels>> sizes) {
  return std::make_shared<const std::vector<Size<Pixels>>>(std::move(sizes));
}

// `count` items `width` wide and `height` high.
ItemSizes uniform_sizes(std::size_t count, float width = 100, float height = 20) {
  return sizes_of(std::vector<Size<Pixels>>(count, Size<Pixels>{px(width), px(height)}));
}

std::vector<float> values(const std::vector<Pixels>& pixels) {
  std::vector<float> out;
  for (Pixels p : pixels) out.push_back(p.value);
  return out;
}

//-----------------------------------------------------------------------------
// The arithmetic
//-----------------------------------------------------------------------------

TEST(VirtualListSlots, EveryItemButTheLastCarriesTheGap) {
  const std::vector<Size<Pixels>> sizes{{px(100), px(20)}, {px(50), px(30)}, {px(70), px(10)}};
  const struct {
    const char* name;
    std::vector<Size<Pixels>> sizes;
    Axis axis;
    float gap;
    // A slot is the item's length along the axis plus the gap, without the gap for the last item;
    // an origin is the sum of the slots before it. For the widths: 100 + 5 and 50 + 5 give the
    // origins 0, 105 and 160, and 160 + 70 makes the total 230.
    std::vector<float> slots;
    std::vector<float> origins;
    float total;
  } cases[] = {
      {"horizontal: the widths, total Σe + (n − 1)g", sizes, Axis::Horizontal, 5, {105, 55, 70}, {0, 105, 160}, 230},
      {"vertical: the heights", sizes, Axis::Vertical, 5, {25, 35, 10}, {0, 25, 60}, 70},
      {"one item: no gap at all", {{px(40), px(10)}}, Axis::Horizontal, 8, {40}, {0}, 40},
      {"none", {}, Axis::Horizontal, 8, {}, {}, 0},
  };
  for (const auto& c : cases) {
    const SlotLayout layout = compute_slot_layout(c.sizes, c.axis, px(c.gap));
    EXPECT_EQ(values(layout.slots), c.slots) << c.name;
    EXPECT_EQ(values(layout.origins), c.origins) << c.name;
    EXPECT_EQ(layout.total_length.value, c.total) << c.name;
  }
}

TEST(VirtualListSlots, OriginsDeepInALongListStayExact) {
  const SlotLayout layout = compute_slot_layout(*uniform_sizes(100'000, 100.1f), Axis::Horizontal, px(0));
  // Near ten million, neighbouring floats lie 1 px apart. A running float sum would there advance
  // by 100 instead of 100.1 per item and drift by far more than the tolerance, which leaves room
  // only for rounding the final value.
  EXPECT_NEAR(layout.origins.back().value, 99'999 * 100.1, 1.0);
}

TEST(VirtualListSlots, OnlyTheSameOrAnEqualSizesListKeepsThem) {
  const ItemSizes base = sizes_of({{px(10), px(20)}, {px(30), px(40)}});
  const ItemSizes with_nan = sizes_of({{px(10), px(20)}, {px(30), px(kNaN)}});
  const struct {
    const char* name;
    ItemSizes now;
    bool same;
  } cases[] = {
      {"the same list", base, true},
      {"an equal list", sizes_of({{px(10), px(20)}, {px(30), px(40)}}), true},
      {"another width", sizes_of({{px(10), px(20)}, {px(31), px(40)}}), false},
      {"another height", sizes_of({{px(10), px(21)}, {px(30), px(40)}}), false},
      {"a NaN", with_nan, false},
      {"shorter", sizes_of({{px(10), px(20)}}), false},
  };
  for (const auto& c : cases) EXPECT_EQ(same_item_sizes(base, c.now), c.same) << c.name;
  // Holds only if identity is tested before the values, since the NaN height would fail a
  // comparison by value.
  EXPECT_TRUE(same_item_sizes(with_nan, with_nan)) << "the same list, NaN and all";
  EXPECT_FALSE(same_item_sizes(with_nan, sizes_of(*with_nan))) << "an equal-looking list with a NaN";
}

TEST(VirtualListSlots, AnOffsetPastTheContentIsRaisedToItsEnd) {
  const struct {
    const char* name;
    float offset;
    float expected;
  } cases[] = {
      // A 100 px viewport over 500 px of content: the offset reaches -400.
      {"zero: never", 0, 0},
      {"within the content", -300, -300},
      {"at its end", -400, -400},
      {"past its end", -450, -400},
  };
  for (const auto& c : cases) {
    // The lowest offset allowed is viewport minus content, 100 - 500 = -400; the larger of that
    // and the given offset wins.
    EXPECT_EQ(placement_offset(px(c.offset), px(100), px(500)).value, c.expected) << c.name;
  }
}

TEST(VirtualListSlots, TheRangeReachesOneItemPastTheFarEdgeAndNeverPastTheCount) {
  // Items 100 px long in a 250 px viewport.
  const struct {
    const char* name;
    std::size_t count;
    float offset;
    float padding_start;
    xstd::Range expected;
  } cases[] = {
      {"at the start: item 2 crosses the far edge, item 3 is built too", 10, 0, 0, {0, 4}},
      {"an item ending exactly on the far edge is inside", 10, -50, 0, {0, 5}},
      {"scrolled: the first item is the one ending past the start", 10, -150, 0, {1, 6}},
      {"the start padding counts as seen", 10, -170, 30, {1, 6}},
      {"at the end: up to the count", 10, -750, 0, {7, 10}},
      {"fewer items than fill the viewport", 3, 0, 0, {0, 3}},
  };
  for (const auto& c : cases) {
    const SlotLayout layout = compute_slot_layout(*uniform_sizes(c.count), Axis::Horizontal, px(0));
    // The far edge lies at the viewport's length minus the offset. With -50 it is 300: item 2 ends
    // on it, item 3 is the first to end past it and item 4 is added, so the range ends at 5. With
    // -750 it is 1000, no item ends past it, and the count closes the range.
    EXPECT_EQ(items_in_view(layout, px(c.offset), px(c.padding_start), px(250)), c.expected) << c.name;
  }
}

//-----------------------------------------------------------------------------
// The element, in a window
//-----------------------------------------------------------------------------

struct ListSetup {
  ItemSizes sizes = uniform_sizes(10);
  float gap = 0;
  // How many elements the builder gives per call; one per index when absent.
  std::optional<std::size_t> returned = std::nullopt;
  // Whether the builder answers the one-item call that measures.
  bool answers_measure = true;
  // When false the list is never given the scene's handle, so moving the handle leaves the items
  // where they are.
  bool tracked = true;
};

// An item as its prepaint hook saw it. Equality is exact on index and bounds, so a whole row can
// be compared at once.
struct PlacedItem {
  std::size_t ix;
  Bounds<Pixels> bounds;

  friend bool operator==(const PlacedItem&, const PlacedItem&) = default;
};

// The background makes each item paint a quad, which the mask test counts.
constexpr color::Hsla kItemColour{0.3f, 0.6f, 0.5f, 1.0f};

// A horizontal list 250 × 40 at the window's origin whose items are boxes
// of the sizes listed. Each frame records the ranges the builder was asked
// for and where the items were prepainted.
class ListScene {
 public:
  explicit ListScene(ListSetup setup) : setup(std::move(setup)) {}

  void draw() { scenario.redraw(); }

  ListSetup setup;
  zuda::components::ScrollHandle handle;
  std::vector<xstd::Range> asked;
  std::vector<PlacedItem> placed;
  // The id path of the item prepainted last, from which element_state() derives the list's own
  // path.
  std::optional<zuda::element::UniqueElementId> item_id;
  // Declared last because its construction draws the first frame through build(), which uses the
  // members above.
  zuda::testing::PointerScenario scenario{[this](Window&, App&) { return build(); }};

  // The list's kept state.
  ElementState element_state() {
    return scenario.update([&](Window& window, App&) {
      // An item's path is the list's path plus one part, so dropping the last part names the list.
      // At least one item must have been prepainted before this.
      std::vector<zuda::element::ElementId> ids(item_id->ids().begin(), item_id->ids().end() - 1);
      return window.with_element_state<ElementState>(
          zuda::element::UniqueElementId(std::move(ids)), [](std::optional<ElementState> state, Window&) {
            // The state is handed back after copying, so that looking at it does not take it from
            // the list; the next frame finds it as it was.
            ElementState copy = *state;
            return std::pair(std::move(copy), std::move(*state));
          });
    });
  }

 private:
  zuda::components::Div build() {
    // Emptied per build, so the records describe the latest frame only.
    asked.clear();
    placed.clear();
    VirtualList list = virtual_list(zuda::element::ElementId("list"), Axis::Horizontal, setup.sizes,
                                    [this](xstd::Range range, Window&, App&) {
                                      asked.push_back(range);
                                      std::vector<StyledTestElement> items;
                                      // The measuring call is recognised as the first call of the
                                      // frame with a range of one. The position matters: a list of
                                      // one item is also built with the range {0, 1}, but as the
                                      // second call.
                                      if (range.size() == 1 && asked.size() == 1 && !setup.answers_measure) {
                                        return items;
                                      }
                                      // A fixed count replaces the range's size in the measuring
                                      // call too.
                                      const std::size_t count = setup.returned.value_or(range.size());
                                      for (std::size_t ix = range.start; ix < range.start + count; ++ix) {
                                        items.push_back(item(ix));
                                      }
                                      return items;
                                    });
    list.style().size.width = geometry::Length(px(250));
    list.style().size.height = geometry::Length(px(40));
    list.style().gap.width = geometry::DefiniteLength(px(setup.gap));
    if (setup.tracked) list = std::move(list).track_scroll(handle);
    // The surrounding box is larger than the list, so the list's own 250 by 40 sets the viewport.
    return zuda::testing::box_at(0, 0, 400, 300).child(std::move(list));
  }

  StyledTestElement item(std::size_t ix) {
    zuda::style::Style style;
    style.size.width = (*setup.sizes)[ix].width;
    style.size.height = (*setup.sizes)[ix].height;
    style.background = kItemColour;
    // All items share one id, as the tests tell them apart by the captured index; the id gives the
    // hook a path one part below the list's.
    return StyledTestElement(style).id(zuda::element::ElementId("item")).on_prepaint(
        [this, ix](const zuda::element::UniqueElementId* id, const Bounds<Pixels>& bounds, Window&, App&) {
          placed.push_back({ix, bounds});
          item_id = *id;
        });
  }
};

// Items `width` wide and 20 high side by side from `x`, `gap` apart.
std::vector<PlacedItem> row(xstd::Range range, float x, float width = 100, float gap = 0) {
  std::vector<PlacedItem> out;
  for (std::size_t ix = range.start; ix < range.end; ++ix) {
    // `x` is where item 0 would stand, even if the range starts later: for {1, 3} from -150 the
    // items stand at -50 and 50.
    out.push_back({ix, {{px(x + (width + gap) * static_cast<float>(ix)), px(0)}, {px(width), px(20)}}});
  }
  return out;
}

// With no item to measure, even the measuring call is left out; the offset set beforehand must not
// bring it back.
TEST(VirtualList, AnEmptyListNeverCallsItsBuilder) {
  ListScene scene({.sizes = uniform_sizes(0)});
  scene.handle.set_offset({px(-50), px(0)});
  scene.draw();
  EXPECT_TRUE(scene.asked.empty());
  EXPECT_TRUE(scene.placed.empty());
  EXPECT_EQ(scene.handle.max_offset(), (Size<Pixels>{})) << "nothing to scroll";
}

TEST(VirtualList, MeasuresItemOneOrTheOnlyItemAndBuildsTheRangeInOneCall) {
  const struct {
    const char* name;
    std::size_t count;
    std::vector<xstd::Range> asked;
  } cases[] = {
      {"one item: item 0", 1, {{0, 1}, {0, 1}}},
      {"two: item 1", 2, {{1, 2}, {0, 2}}},
      {"many: item 1, then up to one past the far edge", 10, {{1, 2}, {0, 4}}},
  };
  for (const auto& c : cases) {
    ListScene scene({.sizes = uniform_sizes(c.count)});
    // Reads the frame drawn during construction. The first range is the measuring call, the second
    // the build.
    EXPECT_EQ(scene.asked, c.asked) << c.name;
  }
}

TEST(VirtualList, AnItemTallerThanTheListScrollsAcrossUnlessTheMeasureGetsNothing) {
  const struct {
    const char* name;
    bool answers_measure;
    float max_across;
  } cases[] = {
      {"the 60 px item reaches 20 px past the 40 px list", true, 20},
      {"nothing measured: (0, 0), so the list's own height", false, 0},
  };
  for (const auto& c : cases) {
    ListScene scene({.sizes = uniform_sizes(10, 100, 60), .answers_measure = c.answers_measure});
    EXPECT_EQ(scene.handle.max_offset().height.value, c.max_across) << c.name;
    // The scroll length comes from the sizes list, 10 × 100 - 250 = 750, so it is the same whether
    // or not the measure was answered.
    EXPECT_EQ(scene.handle.max_offset().width.value, 750) << c.name;
  }
}

TEST(VirtualList, ItemsArePlacedAtTheirOriginsMovedByTheTrackedOffset) {
  ListScene scene({.gap = 10});
  scene.handle.set_offset({px(-150), px(0)});
  scene.draw();
  // Slots of 110: item 1 ends at 220 > 150; item 3 ends first past 400,
  // so item 4 is built too.
  EXPECT_EQ(scene.asked.back(), (xstd::Range{1, 5}));
  // Item 1 stands at 110 - 150 = -40 and item 4 at 440 - 150 = 290, past the 250 px viewport but
  // still prepainted.
  EXPECT_EQ(scene.placed, row({1, 5}, -150, 100, 10));
}

TEST(VirtualList, ItemsAreDrawnAtTheirOriginsInsideTheListsMask) {
  ListScene scene({});
  scene.handle.set_offset({px(-50), px(0)});
  scene.draw();
  const auto quads = scene.scenario.update([](Window& window, App&) {
    const auto& painted = window.rendered_frame().scene.quads();
    // Copied inside the update, so the checks below do not hold on to the window's frame.
    return std::vector<zuda::scene::Quad>(painted.begin(), painted.end());
  });
  EXPECT_EQ(scene.asked.back(), (xstd::Range{0, 5}));
  // At offset -50 item 2 covers 150 to 250 and item 3 starts at 250, exactly on the mask's edge.
  // Being built and prepainted is thus not enough to be painted.
  ASSERT_EQ(quads.size(), 3u) << "items 0 to 2: items 3 and 4 lie wholly outside the mask";
  const zuda::scene::ScaledBounds list_bounds{{}, {geometry::ScaledPixels(250), geometry::ScaledPixels(40)}};
  for (std::size_t ix = 0; ix < quads.size(); ++ix) {
    EXPECT_EQ(quads[ix].bounds.origin.x.value, -50.0f + 100.0f * static_cast<float>(ix)) << ix;
    EXPECT_EQ(quads[ix].bounds.size.width.value, 100.0f) << ix;
    EXPECT_EQ(quads[ix].content_mask.bounds, list_bounds) << ix;
  }
}

TEST(VirtualList, TheWheelScrollsATrackedListOnly) {
  const struct {
    const char* name;
    bool tracked;
    std::size_t first;
  } cases[] = {
      {"tracked: the handle moves and so do the items", true, 1},
      {"untracked: always from item 0", false, 0},
  };
  for (const auto& c : cases) {
    ListScene scene({.tracked = c.tracked});
    // The pointer is over the list. After 120 px item 0, ending at 100, is out of view and item 1,
    // ending at 200, comes first.
    scene.scenario.scroll(50, 20, zuda::mouse::ScrollDelta::Pixels{px(-120), px(0)});
    scene.draw();
    ASSERT_FALSE(scene.placed.empty()) << c.name;
    EXPECT_EQ(scene.placed.front().ix, c.first) << c.name;
  }
}

TEST(VirtualList, ABuilderAnsweringFewerElementsLeavesTheLastIndicesEmpty) {
  ListScene scene({.returned = 2});
  scene.handle.set_offset({px(-150), px(0)});
  scene.draw();
  // The range here is {1, 6}, but two elements fill it from the front: items 1 and 2 are placed, 3
  // to 5 are not.
  EXPECT_EQ(scene.placed, row({1, 3}, -150));
}

TEST(VirtualList, KeepsItsSlotsForTheSameOrAnEqualSizesListAndRecomputesForAnyOther) {
  ListScene scene({});
  const ItemSizes first = scene.setup.sizes;
  EXPECT_EQ(scene.element_state().item_sizes, first);

  scene.setup.sizes = uniform_sizes(10);
  scene.draw();
  // The state still points to the first list, although the setup now holds another one with the
  // same values.
  EXPECT_EQ(scene.element_state().item_sizes, first) << "an equal list: kept";

  std::vector<Size<Pixels>> wider = *first;
  wider[9].width = px(300);
  scene.setup.sizes = sizes_of(wider);
  scene.draw();
  EXPECT_EQ(scene.element_state().item_sizes, scene.setup.sizes) << "another list: recomputed";
  // Nine items of 100 and one of 300.
  EXPECT_EQ(scene.element_state().layout->total_length.value, 1200.0f);

  std::vector<Size<Pixels>> with_nan = wider;
  // The height lies across this list's axis, so the slots would not change; the comparison covers
  // both dimensions all the same.
  with_nan[0].height = px(kNaN);
  scene.setup.sizes = sizes_of(with_nan);
  scene.draw();
  // Keeping the earlier NaN list alive means its address cannot be reused, so the last check
  // compares two distinct lists.
  const ItemSizes nan_list = scene.setup.sizes;
  scene.setup.sizes = sizes_of(with_nan);
  scene.draw();
  EXPECT_EQ(scene.element_state().item_sizes, scene.setup.sizes) << "an equal-looking list with a NaN: recomputed";
  EXPECT_NE(scene.element_state().item_sizes, nan_list);
}

}  // namespace
}  // namespace headless::virtual_list
