/*
 * Builds frames by hand, without a window, and checks which hitboxes a point hits, which element
 * states pass from one frame to the next, and what clearing a frame leaves in place. Hitboxes are
 * pushed from bottom to top, while hit tests report ids from the top down. The state test plays
 * the two-frame cycle of clear, fill, finish and swap; finish must come before the swap, since it
 * takes states over from the frame still held as rendered.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zuda/element/element_id.h"
#include "zuda/element/unique_element_id.h"
#include "zuda/window/frame.h"
#include "zuda/window/window.h"

namespace zuda::tests {
namespace {

using dispatch::DispatchTree;
using geometry::Bounds;
using geometry::Pixels;
using geometry::px;
using hitbox::ContentMask;
using hitbox::Hitbox;
using hitbox::HitboxBehavior;
using hitbox::HitboxId;
using window::ElementStateKey;
using window::Frame;

Bounds<Pixels> rect(float x, float y, float width, float height) { return {{px(x), px(y)}, {px(width), px(height)}}; }

const ContentMask kWindow{rect(0, 0, 1000, 1000)};

Frame new_frame() { return Frame(DispatchTree(std::make_shared<DispatchTree::KeymapCell>())); }

std::vector<HitboxId> ids(const hitbox::MouseHitTest& hit_test) { return {hit_test.ids.begin(), hit_test.ids.end()}; }

TEST(FrameHitTest, BehavioursDecideWhatIsHitAndWhatIsHovered) {
  constexpr auto Normal = HitboxBehavior::Normal;
  constexpr auto Block = HitboxBehavior::BlockMouse;
  constexpr auto ExceptScroll = HitboxBehavior::BlockMouseExceptScroll;
  // A (id 0), B (1) and C (2) stacked in that order, all containing the point.
  const struct {
    std::string name;
    HitboxBehavior a, b, c;
    // Ids from the topmost hitbox down, ending at the first one that blocks everything: with B
    // blocking, C and B are hit and A is not.
    std::vector<HitboxId> hit;
    // How many leading entries of `hit` count as hovered. When B blocks all but scrolling, A stays
    // in the list as the third entry, but the count of 2 leaves it out.
    std::size_t hovered;
  } cases[] = {
      {"all pass through", Normal, Normal, Normal, {2, 1, 0}, 3},
      {"B blocks all", Normal, Block, Normal, {2, 1}, 2},
      {"B blocks all but scrolling", Normal, ExceptScroll, Normal, {2, 1, 0}, 2},
      {"C and A block all but scrolling: C decides", ExceptScroll, Normal, ExceptScroll, {2, 1, 0}, 1},
  };
  for (const auto& c : cases) {
    Frame frame = new_frame();
    const HitboxBehavior behaviours[] = {c.a, c.b, c.c};
    // The id doubles as the index into `behaviours`, and pushing C last puts it on top.
    for (HitboxId id = 0; id < 3; ++id) frame.hitboxes.push_back(Hitbox{id, rect(0, 0, 50, 50), kWindow, behaviours[id]});
    const hitbox::MouseHitTest hit_test = frame.hit_test({px(20), px(20)});
    EXPECT_EQ(ids(hit_test), c.hit) << c.name;
    EXPECT_EQ(hit_test.hover_hitbox_count, c.hovered) << c.name;
  }
}

TEST(FrameHitTest, EdgesCountAndTheContentMaskClips) {
  Frame frame = new_frame();
  frame.hitboxes.push_back(Hitbox{7, rect(10, 10, 20, 20), kWindow, HitboxBehavior::Normal});
  // Bounds outside their mask: never hit, not even on the shared edge.
  frame.hitboxes.push_back(Hitbox{8, rect(10, 10, 20, 20), ContentMask{rect(40, 40, 10, 10)}, HitboxBehavior::Normal});
  const struct {
    // Hitbox 7 spans 10 to 10 + 20 = 30 on both axes with both ends included, so 30 hits while
    // 30.01 and 9.99 miss.
    float x, y;
    std::vector<HitboxId> hit;
  } points[] = {
      {30, 30, {7}},  // the right and bottom edges
      {10, 10, {7}},  // the top left corner
      {30.01f, 20, {}},
      {9.99f, 20, {}},
  };
  for (const auto& p : points) EXPECT_EQ(ids(frame.hit_test({px(p.x), px(p.y)})), p.hit) << p.x << ", " << p.y;
}

TEST(FrameHitTest, MoreThanEightHitsKeepTheirOrder) {
  Frame frame = new_frame();
  for (HitboxId id = 0; id < 12; ++id) frame.hitboxes.push_back(Hitbox{id, rect(0, 0, 10, 10), kWindow});
  const hitbox::MouseHitTest hit_test = frame.hit_test({px(5), px(5)});
  // Shows that twelve ids have outgrown the inline storage, so the order checked next is that of
  // the spilled list.
  EXPECT_FALSE(hit_test.ids.is_inline());
  EXPECT_EQ(ids(hit_test), (std::vector<HitboxId>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(hit_test.hover_hitbox_count, 12u);
}

// Equal names give equal keys, so a state can be looked up with a freshly built key. The type in
// the key is the `int` that the states are made of.
ElementStateKey key(std::string name) {
  return {element::UniqueElementId({element::ElementId(xstd::SharedString(std::move(name)))}), xstd::TypeId::of<int>()};
}

TEST(Frame, StatesLiveWhileTheyAreUsedInEveryFrame) {
  // The window's two frames, swapped after each draw and cleared before the next.
  Frame rendered = new_frame();
  Frame next = new_frame();
  // Afterwards `rendered` is the frame just drawn and `next` is the one before it, still holding
  // its states.
  const auto draw = [&](std::vector<std::string> used, std::vector<std::string> created) {
    next.clear();
    for (auto& name : created) next.element_states.emplace(key(name), util::AnyBox::make<int>(1));
    for (auto& name : used) next.accessed_element_states.push_back(key(name));
    next.finish(rendered);
    std::swap(rendered, next);
  };
  draw({"kept", "dropped"}, {"kept", "dropped"});  // frame n
  draw({"kept"}, {});                              // frame n + 1: "dropped" not read
  EXPECT_TRUE(rendered.element_states.contains(key("kept")));
  EXPECT_FALSE(rendered.element_states.contains(key("dropped")));
  EXPECT_TRUE(next.element_states.contains(key("dropped")));  // until the next clear
  // Asking for "dropped" again cannot revive it: frame n + 1 did not carry it over, and this draw
  // first clears frame n, which held the last copy.
  draw({"kept", "dropped"}, {});                               // frame n + 2
  EXPECT_TRUE(rendered.element_states.contains(key("kept")));
  EXPECT_FALSE(rendered.element_states.contains(key("dropped")));
}

TEST(Frame, ClearKeepsTheActiveFlagAndTheListsCapacity) {
  Frame frame = new_frame();
  frame.window_active = true;
  for (HitboxId id = 0; id < 20; ++id) frame.hitboxes.push_back(Hitbox{id});
  frame.cursor_styles.push_back({std::nullopt, style::CursorStyle{}});
  frame.mouse_listeners.emplace_back(dispatch::MouseListener([](auto&&...) {}));
  frame.focus = focus::FocusId{};
  // Read after twenty pushes, so there is an allocation for `clear` to keep.
  const std::size_t capacity = frame.hitboxes.capacity();
  frame.clear();
  EXPECT_TRUE(frame.window_active);
  EXPECT_TRUE(frame.hitboxes.empty());
  EXPECT_TRUE(frame.cursor_styles.empty());
  EXPECT_TRUE(frame.mouse_listeners.empty());
  EXPECT_FALSE(frame.focus.has_value());
  EXPECT_EQ(frame.hitboxes.capacity(), capacity);
}

}  // namespace
}  // namespace zuda::tests
