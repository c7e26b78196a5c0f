/*
 * Draws a scrolling list in a test window and checks the scroll anchor its state reports, the
 * items its renderer is asked for and the y at which they land. ListFixture keeps the list state
 * and item heights and builds a new list from them for each draw, so position and measured heights
 * carry over between frames. Tests typically open the fixture, draw once to get heights measured,
 * then splice, scroll or wheel and compare. Scrolling is clamped to the measured content, so the
 * overdraw given to open() decides how far one step can go.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "components/box_fixture.h"
#include "zuda/components/canvas.h"
#include "zuda/components/list.h"
#include "zuda/element/any_element.h"
#include "zuda/mouse/scroll_delta.h"

namespace zuda::tests {
namespace {

using components::ListGravity;
using components::ListOffset;
using components::ListState;
using ListItemBounds = geometry::Bounds<geometry::Pixels>;
using geometry::Pixels;
using geometry::px;

// An anchor names the item at the list's top edge and how many pixels of it lie above that edge.
// With 20 px items, list_anchor(5, 10) is 110 px into the content.
ListOffset list_anchor(std::size_t item_ix, float offset_in_item) { return {item_ix, px(offset_in_item)}; }

// A 200 × 100 list at the window's top left corner whose items are boxes of
// the heights in `heights`. Each draw records which items the renderer made
// and where the shown ones were placed (window y, last placement wins).
struct ListFixture : BoxFixture {
  // Outlives the lists built from it in frame(). Tests change and read the list through this
  // member, which open() replaces, so a test must call open() before it touches the state.
  ListState state{0, ListGravity::Top, px(0)};
  std::vector<float> heights;
  float width = 200;
  geometry::Edges<Pixels> padding{};
  std::map<std::size_t, focus::FocusHandle> focusable;
  // The next prepaint of this item asks the window to reveal the item.
  std::optional<std::size_t> reveal;

  // Holds indices in the order the renderer was called. That includes items made just to be
  // measured, so it can name more items than `placed`, and a test that compares it with a range
  // sorts it first.
  std::vector<std::size_t> rendered;
  std::vector<std::pair<std::size_t, float>> placed;

  // Gives the items one common height. The count goes into both `heights` and the state, and the
  // two must keep agreeing: a test that splices items in has to grow `heights` before the next
  // frame, because render_item() reads it with a checked at() that throws past the end.
  void open(std::size_t count, float height, ListGravity gravity, float overdraw) {
    heights.assign(count, height);
    state = ListState(count, gravity, px(overdraw));
  }

  // Clears both records first, so they describe the latest draw alone. The callbacks read
  // `heights`, `width` and `padding` from the fixture during the draw, which is why changing a
  // member between two frames is enough to change the list.
  void frame() {
    rendered.clear();
    placed.clear();
    draw([this](window::Window&, App&) {
      components::List list = components::list(state, [this](std::size_t ix, window::Window&, App&) {
        return render_item(ix);
      });
      list.style().size.width = geometry::Length(px(width));
      list.style().size.height = geometry::Length(px(100));
      list.style().padding.top = geometry::DefiniteLength(padding.top);
      list.style().padding.bottom = geometry::DefiniteLength(padding.bottom);
      return box_at(0, 0, width, 100).child(std::move(list));
    });
  }

  element::AnyElement render_item(std::size_t ix) {
    rendered.push_back(ix);
    components::Div item = sized_box(width, heights.at(ix));
    if (const auto handle = focusable.find(ix); handle != focusable.end()) {
      item = std::move(item).focusable(handle->second);
    }
    // The canvas fills the whole item, so the bounds its prepaint callback receives are the item's
    // own. An item that is rendered for measuring but not prepainted leaves no entry in `placed`.
    auto probe = components::canvas<bool>(
        [this, ix](const ListItemBounds& bounds, window::Window& window, App&) {
          placed.emplace_back(ix, bounds.origin.y.value);
          // An empty `reveal` equals no index. It is reset before the request because the list may
          // place the item a second time in the same frame, and that second placement must not ask
          // again.
          if (reveal == ix) {
            reveal.reset();
            window.request_autoscroll(bounds);
          }
          return true;
        },
        nullptr);
    probe.style().size.width = geometry::Length(px(width));
    probe.style().size.height = geometry::Length(px(heights.at(ix)));
    return element::AnyElement::make(std::move(item).child(std::move(probe)));
  }

  // Where the item was last placed in the last frame, if it was.
  std::optional<float> top_of(std::size_t ix) const {
    // Searches from the back since a frame that re-anchors places an item more than once, and the
    // last position is the one that counts.
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
      if (it->first == ix) return it->second;
    }
    return std::nullopt;
  }

  // Lists placements in the order they happened, without removing repeats or sorting, so a test
  // can also check that an off-screen item comes after the visible ones.
  std::vector<std::size_t> shown() const {
    std::vector<std::size_t> items;
    for (const auto& [ix, top] : placed) items.push_back(ix);
    return items;
  }

  // Sends the event at (50, 50), inside the list, without drawing. The tests move the pointer
  // there first, and can read the new anchor from the state before the next frame.
  void wheel(mouse::ScrollDelta delta) {
    send(handle, mouse::ScrollWheelEvent{.position = {px(50), px(50)}, .delta = delta, .modifiers = {},
                                         .touch_phase = mouse::TouchPhase::Moved});
  }
};

// Half-open: item_range(8, 13) gives 8, 9, 10, 11 and 12, the same convention as the ranges passed
// to splice().
std::vector<std::size_t> item_range(std::size_t from, std::size_t to) {
  std::vector<std::size_t> items;
  for (std::size_t ix = from; ix < to; ++ix) items.push_back(ix);
  return items;
}

// An empty anchor means that the list follows its end. Three items take 60 of the 100 px, so the
// first starts at 40. With 13 items the content is 260 px high and the last 100 px hold items 8 to
// 12.
TEST(List, BottomGravityRestsAgainstTheBottomAndFollowsTheEnd) {
  ListFixture f;
  f.open(3, 20, ListGravity::Bottom, 100);
  f.frame();
  EXPECT_EQ(f.state.logical_scroll_top(), std::nullopt);
  EXPECT_EQ(f.shown(), item_range(0, 3));
  EXPECT_EQ(f.top_of(0), 40.0f) << "short content sits against the bottom";
  EXPECT_EQ(f.top_of(2), 80.0f);

  // Appending keeps the end in view.
  f.heights.resize(13, 20);
  // The empty range [3, 3) replaces nothing, so this inserts ten items at the end.
  f.state.splice(3, 3, 10);
  f.frame();
  EXPECT_EQ(f.state.logical_scroll_top(), std::nullopt);
  EXPECT_EQ(f.shown(), item_range(8, 13));
  EXPECT_EQ(f.top_of(12), 80.0f);

  // Wheeling up leaves the end; wheeling exactly back to it follows again.
  f.move_to(50, 50);
  // A positive delta moves the content down. From the end at 160 px, 50 px back gives 110 px,
  // which is item 5 plus 10. The 100 px of overdraw had already measured the items above.
  f.wheel(mouse::ScrollDelta::Pixels{px(0), px(50)});
  f.frame();
  EXPECT_EQ(f.state.logical_scroll_top(), list_anchor(5, 10));
  EXPECT_EQ(f.top_of(5), -10.0f);
  // Returns to 160 px, the furthest position for 260 px of content, and the anchor becomes empty
  // at once, before a draw. The item appended next therefore comes into view by itself.
  f.wheel(mouse::ScrollDelta::Pixels{px(0), px(-50)});
  EXPECT_EQ(f.state.logical_scroll_top(), std::nullopt);
  f.heights.resize(14, 20);
  f.state.splice(13, 13, 1);
  f.frame();
  EXPECT_EQ(f.top_of(13), 80.0f);
}

// In the padding case 50 px above and 50 below use up the full height of 100. No item is placed,
// and the anchor stays empty even though the list has top gravity and five items.
TEST(List, NothingToShow) {
  const struct {
    const char* name;
    std::size_t count;
    ListGravity gravity;
    float padding;
    std::optional<ListOffset> anchor;
  } cases[] = {
      {"an empty list with top gravity anchors at the start", 0, ListGravity::Top, 0, list_anchor(0, 0)},
      {"an empty list with bottom gravity follows the end", 0, ListGravity::Bottom, 0, std::nullopt},
      {"no room inside the padding", 5, ListGravity::Top, 50, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListFixture f;
    f.open(c.count, 20, c.gravity, 0);
    f.padding.top = f.padding.bottom = px(c.padding);
    f.frame();
    EXPECT_EQ(f.state.logical_scroll_top(), c.anchor);
    EXPECT_EQ(f.shown(), std::vector<std::size_t>{});
  }
}

// Scrolling 300 px puts item 15 at the top of 20 items. Removing from 12 leaves 240 px, whose last
// 100 start at 140, or item 7. Removing from 17 leaves 340 px, so the top becomes 240, or item 12.
// In both cases the list has to pull earlier items down, or the space under the last one would
// stay blank.
TEST(List, TopGravityFillsUpwardsAfterRemovalsPastTheEnd) {
  const struct {
    const char* name;
    std::size_t remove_from;
    ListOffset anchor;
    std::vector<std::size_t> shown;
  } cases[] = {
      {"the anchor's item removed", 12, list_anchor(7, 0), item_range(7, 12)},
      {"two items left below the anchor", 17, list_anchor(12, 0), item_range(12, 17)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListFixture f;
    f.open(20, 20, ListGravity::Top, 1000);
    f.frame();
    f.state.set_offset_from_scrollbar({px(0), px(-300)});
    f.frame();
    ASSERT_EQ(f.state.logical_scroll_top(), list_anchor(15, 0));

    f.state.splice(c.remove_from, 20, 0);
    f.frame();
    EXPECT_EQ(f.state.logical_scroll_top(), c.anchor);
    EXPECT_EQ(f.shown(), c.shown);
    EXPECT_EQ(f.top_of(c.shown.back()), 80.0f) << "no gap at the bottom";
  }
}

// The starting anchor is 310 px, item 15 plus 10. Replacing [2, 5) with one item removes two from
// above it, so the index falls to 13 and the offset stays. Replacing [14, 16) takes away item 15
// itself, so its offset has no meaning any more and the anchor goes to the range's start with
// offset 0.
TEST(List, SplicingRepairsTheAnchor) {
  const struct {
    const char* name;
    std::size_t start, end, count;
    ListOffset anchor;
  } cases[] = {
      {"a range holding the anchor: its start", 14, 16, 3, list_anchor(14, 0)},
      {"a range above: shifted, same offset", 2, 5, 1, list_anchor(13, 10)},
      {"an insertion above", 0, 0, 4, list_anchor(19, 10)},
      {"a range ending at the anchor is above it", 10, 15, 0, list_anchor(10, 10)},
      {"a range below: unchanged", 16, 18, 5, list_anchor(15, 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListFixture f;
    f.open(30, 20, ListGravity::Top, 1000);
    f.frame();
    f.state.set_offset_from_scrollbar({px(0), px(-310)});
    ASSERT_EQ(f.state.logical_scroll_top(), list_anchor(15, 10));
    // No frame follows: the anchor and the item count must be right as soon as splice() returns.
    f.state.splice(c.start, c.end, c.count);
    EXPECT_EQ(f.state.logical_scroll_top(), c.anchor);
    EXPECT_EQ(f.state.item_count(), 30 - (c.end - c.start) + c.count);
  }

  ListState fresh(5, ListGravity::Bottom, px(0));
  fresh.splice(0, 5, 2);
  EXPECT_EQ(fresh.logical_scroll_top(), std::nullopt) << "an empty anchor stays empty";
}

// After the loop items 0 to 24 are measured: 500 px, so a maximum of 400. A new width makes those
// heights stale. The frame then measures the visible items and 100 px on either side, items 10 to
// 24, which is 300 px and a maximum of 200.
TEST(List, AWidthChangeDropsEveryHeight) {
  const struct {
    const char* name;
    float width;
    float max_offset;  // measured: items 10 to 24 with the new width, 0 to 24 with the same
    std::vector<std::size_t> rendered;
  } cases[] = {
      {"same width: the stored heights stay", 200, 400, item_range(15, 20)},
      {"new width: only the bands are measured again", 300, 200, item_range(10, 25)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListFixture f;
    f.open(30, 20, ListGravity::Top, 100);
    f.frame();
    // The steps match the overdraw. The first frame measures 200 px and so allows 100 px of
    // scrolling; jumping straight to 300 would be clamped there.
    for (const float top : {100, 200, 300}) {  // each frame measures 100 px further
      f.state.set_offset_from_scrollbar({px(0), px(-top)});
      f.frame();
    }
    ASSERT_EQ(f.state.max_offset().height, px(400));

    f.width = c.width;
    f.frame();
    EXPECT_EQ(f.state.max_offset().height, px(c.max_offset));
    std::vector<std::size_t> rendered = f.rendered;
    std::ranges::sort(rendered);
    EXPECT_EQ(rendered, c.rendered);
  }
}

// Deltas of one direction add up: 30 and 40 px give 70, item 3 plus 10, and 2.5 lines give 50 px.
// A change of direction discards what was queued. Summing -30 and 20 would leave the list 10 px
// down, but the 20 alone is clamped at the start, hence (0, 0).
TEST(List, WheelEventsBeforeAFrameAddUp) {
  const struct {
    const char* name;
    std::vector<mouse::ScrollDelta> deltas;
    ListOffset anchor;
  } cases[] = {
      {"two pixel deltas", {mouse::ScrollDelta::Pixels{px(0), px(-30)}, mouse::ScrollDelta::Pixels{px(0), px(-40)}},
       list_anchor(3, 10)},
      {"a line is 20 px", {mouse::ScrollDelta::Lines{0, -2}}, list_anchor(2, 0)},
      {"two lines", {mouse::ScrollDelta::Lines{0, -1}, mouse::ScrollDelta::Lines{0, -1.5f}}, list_anchor(2, 10)},
      {"the newer direction wins", {mouse::ScrollDelta::Pixels{px(0), px(-30)}, mouse::ScrollDelta::Pixels{px(0), px(20)}},
       list_anchor(0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListFixture f;
    f.open(50, 20, ListGravity::Top, 200);
    f.frame();
    f.move_to(50, 50);
    for (const mouse::ScrollDelta& delta : c.deltas) f.wheel(delta);
    EXPECT_EQ(f.state.logical_scroll_top(), c.anchor);
  }
}

TEST(List, MarksItsContentAsAScrolledLayerThatMovesWithTheWheel) {
  ListFixture f;
  f.open(50, 20, ListGravity::Top, 200);
  f.frame();
  // Copies the layers out of the rendered frame, because `before` is still compared after another
  // frame has been drawn.
  const auto layers = [&] {
    return f.in_window([](window::Window& window, App&) {
      const auto marked = window.rendered_frame().scene.scrolled_layers();
      return std::vector<scene::ScrolledLayer>(marked.begin(), marked.end());
    });
  };
  const std::vector<scene::ScrolledLayer> before = layers();
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before.front().clip, (scene::ScaledBounds{{}, {geometry::ScaledPixels(200), geometry::ScaledPixels(100)}}));
  EXPECT_EQ(before.front().offset.y, geometry::ScaledPixels(0));

  f.move_to(50, 50);
  f.wheel(mouse::ScrollDelta::Pixels{px(0), px(-30)});
  f.frame();
  const std::vector<scene::ScrolledLayer> after = layers();
  ASSERT_EQ(after.size(), 1u);
  // The id and the clip must stay the same while the offset changes, so that the two frames can be
  // matched as one layer that moved.
  EXPECT_EQ(after.front().id, before.front().id);
  EXPECT_EQ(after.front().clip, before.front().clip);
  // The content's top, where item 1 (20 high) now shows 10 px above the list's top.
  EXPECT_EQ(after.front().offset.y, geometry::ScaledPixels(-30));
  EXPECT_EQ(f.top_of(1), 20.0f - 30.0f);
}

// The first frame measures whole items until 100 px of view and 1,024 of overdraw are covered: 57
// items, 1,140 px. The furthest top is then 1,040 px, item 52. The small step is 1/16 px, which a
// float holds exactly, so 10,000 of them add up to 625 px without rounding error.
TEST(List, ABurstOfWheelEventsMovesByTheirClampedSum) {
  const struct {
    const char* name;
    float each;
    ListOffset anchor;
  } cases[] = {
      {"inside the measured content", -0.0625f, list_anchor(31, 5)},  // 625 px
      {"clamped at the end", -1, list_anchor(52, 0)},  // 1,140 px measured, 100 shown
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListFixture f;
    f.open(10'000, 20, ListGravity::Top, 1024);
    f.frame();
    f.move_to(50, 50);
    for (int i = 0; i < 10'000; ++i) f.wheel(mouse::ScrollDelta::Pixels{px(0), px(c.each)});
    EXPECT_EQ(f.state.logical_scroll_top(), c.anchor);
    // This draw measures more content, which would let the list move further. The anchor must
    // stay, so the part of the sum cut off by the clamp is gone and not applied later.
    f.frame();
    EXPECT_EQ(f.state.logical_scroll_top(), c.anchor);
    f.frame();
    EXPECT_EQ(f.state.logical_scroll_top(), c.anchor) << "nothing is left queued";
  }
}

// With no overdraw, nothing beyond the view has been measured in advance, so the list must find
// further items as the wheel asks for them. The 40 steps cover 800 px, more than the 300 px to
// travel with 20 px items or the 500 px with 30 px items.
TEST(List, WithoutOverdrawTheWheelStillReachesEveryItem) {
  const struct {
    const char* name;
    ListGravity gravity;
    float step;  // per frame; positive moves the content down (towards the first item)
    float item_height;
    std::optional<ListOffset> anchor;
    std::size_t first_shown;
  } cases[] = {
      {"top gravity, items ending on the bottom edge, down to the end", ListGravity::Top, -20, 20,
       list_anchor(15, 0), 15},
      {"bottom gravity, up to the first item", ListGravity::Bottom, 20, 20, list_anchor(0, 0), 0},
      {"bottom gravity, an item cut by the top edge, up to the first item", ListGravity::Bottom, 20, 30,
       list_anchor(0, 0), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListFixture f;
    f.open(20, c.item_height, c.gravity, 0);
    f.frame();
    f.move_to(50, 50);
    for (int i = 0; i < 40; ++i) {
      f.wheel(mouse::ScrollDelta::Pixels{px(0), px(c.step)});
      f.frame();
    }
    EXPECT_EQ(f.state.logical_scroll_top(), c.anchor);
    EXPECT_EQ(f.shown().front(), c.first_shown);
  }
}

TEST(List, AFocusedItemFarOffScreenIsStillRendered) {
  ListFixture f;
  f.open(40, 20, ListGravity::Top, 1000);
  const focus::FocusHandle handle = f.update([](AppManager& manager) { return manager.app().new_focus_handle(); });
  f.focusable.emplace(2, handle);
  std::vector<std::optional<focus::FocusHandle>> handles(40);
  handles[2] = handle;
  // Replaces the 40 items by 40 new ones, of which just item 2 carries a focus handle. The state
  // has to know the handle to find the focused item once it is out of view.
  f.state.splice_focusable(0, 40, handles);
  // Draws once before focusing, so that the item holding the handle is already part of the
  // window's frame.
  f.frame();
  f.in_window([&](window::Window& window, App&) { window.focus(handle); });
  f.frame();

  f.state.set_offset_from_scrollbar({px(0), px(-600)});
  f.frame();
  std::vector<std::size_t> expected = item_range(30, 35);
  expected.push_back(2);
  EXPECT_EQ(f.shown(), expected) << "after the visible items";
  EXPECT_TRUE(f.in_window([&](window::Window& window, App&) { return handle.is_focused(window); }));
}

// At 110 px item 5 starts at -10 and item 10 spans 90 to 110, so both are cut by an edge but still
// prepainted, which the request depends on. Revealing item 5 moves back 10 px to 100. Revealing
// item 10 moves on 10 px to 120, item 6, which puts item 10 at 80.
TEST(List, AnItemAskingToBeRevealedReanchorsInTheSameFrame) {
  const struct {
    const char* name;
    std::size_t item;
    ListOffset anchor;
    float top;
  } cases[] = {
      {"above the list: its top at the top", 5, list_anchor(5, 0), 0},
      {"below the list: its bottom at the bottom", 10, list_anchor(6, 0), 80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListFixture f;
    f.open(30, 20, ListGravity::Top, 1000);
    f.frame();
    f.state.set_offset_from_scrollbar({px(0), px(-110)});
    f.frame();
    ASSERT_EQ(f.top_of(5), -10.0f);

    f.reveal = c.item;
    f.frame();
    EXPECT_EQ(f.state.logical_scroll_top(), c.anchor);
    EXPECT_EQ(f.top_of(c.item), c.top);
  }
}

// The scrollbar's offset is negative and includes the padding in its range. At the end, -325, the
// last item's top is 10 + 380 - 325 = 65 and its bottom 85, leaving the 15 px of padding. The
// anchor is counted from below the top padding, so 325 px is item 16 plus 5.
TEST(ListState, TheScrollbarAndTheListAgreeWithPadding) {
  ListFixture f;
  f.open(20, 20, ListGravity::Top, 1000);
  EXPECT_EQ(f.state.max_offset().height, px(0)) << "nothing measured before the first prepaint";
  f.state.set_offset_from_scrollbar({px(0), px(-50)});
  EXPECT_EQ(f.state.logical_scroll_top(), std::nullopt) << "no move before the first prepaint";

  f.padding.top = px(10);
  f.padding.bottom = px(15);
  f.frame();
  // 400 px of items and 25 of padding in a list 100 high.
  EXPECT_EQ(f.state.max_offset().height, px(325));
  EXPECT_EQ(f.state.content_size().height, px(425));

  f.state.set_offset_from_scrollbar({px(0), px(-325)});
  EXPECT_EQ(f.state.offset().y, px(-325)) << "the thumb's end is the list's end";
  f.frame();
  EXPECT_EQ(f.top_of(19), 65.0f) << "the last item ends at the bottom padding";

  // A boundary between two items lands on the later one.
  f.state.set_offset_from_scrollbar({px(0), px(-40)});
  EXPECT_EQ(f.state.logical_scroll_top(), list_anchor(2, 0));
  f.state.set_offset_from_scrollbar({px(0), px(-9999)});
  EXPECT_EQ(f.state.logical_scroll_top(), list_anchor(16, 5)) << "clamped to the end";
}

// An empty anchor has no position of its own, so the offset has to be worked out as the negative
// maximum. For 20 items with 10 px on both sides that is 400 + 20 - 100 = 320. Three items with
// padding need just 80 px, so their maximum is 0.
TEST(ListState, ABottomGravityListFollowingItsEndReportsTheEnd) {
  const struct {
    const char* name;
    float padding;
    float max_offset;  // 400 px of items and the padding, in a list 100 high
  } cases[] = {
      {"no padding", 0, 300},
      {"with padding", 10, 320},
      {"items shorter than the list", 10, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListFixture f;
    f.open(c.max_offset > 0 ? 20 : 3, 20, ListGravity::Bottom, 1000);
    f.padding.top = f.padding.bottom = px(c.padding);
    f.frame();
    ASSERT_EQ(f.state.logical_scroll_top(), std::nullopt);
    ASSERT_EQ(f.state.max_offset().height, px(c.max_offset));
    EXPECT_EQ(f.state.offset().y, px(-c.max_offset)) << "the thumb sits at the end";

    // A scrollbar's wheel moves from where the list is.
    f.state.set_offset({px(0), f.state.offset().y + px(30)});
    if (c.max_offset > 0) {
      EXPECT_NE(f.state.logical_scroll_top(), std::nullopt);
      EXPECT_EQ(f.state.offset().y, px(30 - c.max_offset));
    } else {
      EXPECT_EQ(f.state.logical_scroll_top(), std::nullopt) << "nothing to scroll: still following";
    }
  }
}

// Drawing during a drag measures more items, and a growing range would make the thumb slip away
// from the pointer. From drag_started() on, the maximum stays at 100, and the growth is subtracted
// from the reported offset and added to one that is set: 50 px plus the 100 measured since gives
// 150, item 7 plus 10. After drag_ended() the true 300 px count again.
TEST(ListState, ADragKeepsTheHeightItStartedWith) {
  ListFixture f;
  f.open(100, 20, ListGravity::Top, 100);
  f.frame();  // items 0 to 9 measured: 200 px
  ASSERT_EQ(f.state.max_offset().height, px(100));

  f.state.drag_started();
  f.state.set_offset_from_scrollbar({px(0), px(-100)});
  f.frame();  // items 0 to 14 measured: 300 px
  EXPECT_EQ(f.state.max_offset().height, px(100)) << "the height at the drag's start";
  EXPECT_EQ(f.state.offset().y, px(0)) << "100 px down, less the 100 px measured since";
  f.state.set_offset_from_scrollbar({px(0), px(-50)});
  EXPECT_EQ(f.state.logical_scroll_top(), list_anchor(7, 10)) << "150 px: the growth counts too";

  f.state.drag_ended();
  EXPECT_EQ(f.state.max_offset().height, px(200));
  EXPECT_EQ(f.state.offset().y, px(-150));
}

}  // namespace
}  // namespace zuda::tests
