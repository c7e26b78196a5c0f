/*
 * Compares the orders that BoundsTree hands out with hand-worked tables and with a plain
 * pair-by-pair reference run over generated scenes. insert_all feeds each list to a tree in
 * painting order, which matters because an order depends only on the rectangles inserted earlier.
 * The remaining tests read the node array itself to pin down indices, which side a new leaf takes,
 * and how deep the tree becomes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bounds_tree/bounds_tree.h"

namespace bounds_tree {
namespace {

using geometry::ScaledPixels;
using Bounds = geometry::Bounds<ScaledPixels>;
using Tree = BoundsTree<ScaledPixels>;

// Takes an origin and a size, not two corners: rect(5, 0, 100, 5) spans x from 5 to 105.
Bounds rect(float x, float y, float width, float height) {
  return {{ScaledPixels(x), ScaledPixels(y)}, {ScaledPixels(width), ScaledPixels(height)}};
}

// Entry i of the result is the order of rects[i]. The tree is not cleared first, so rectangles it
// already holds count as earlier ones.
std::vector<std::uint32_t> insert_all(Tree& tree, const std::vector<Bounds>& rects) {
  std::vector<std::uint32_t> orders;
  for (const Bounds& bounds : rects) orders.push_back(tree.insert(bounds));
  return orders;
}

TEST(BoundsTree, OrdersFollowOverlaps) {
  struct Case {
    const char* name;
    std::vector<Bounds> rects;
    std::vector<std::uint32_t> orders;
  };
  // In "over orders 1 and 3" the last rectangle spans x 5 to 105 and meets both the first one
  // (order 1) and the stack at x = 100 (orders 1, 2, 3), so it gets 3 + 1 = 4. "Over only the
  // first of a stack" ends at 3, short of the second rectangle at 5, and shares order 2 with it. A
  // zero-sized rectangle at (5, 5) still overlaps, since 0 < 5 and 5 < 10 hold on both axes.
  const std::vector<Case> cases = {
      {"first", {rect(0, 0, 10, 10)}, {1}},
      {"disjoint", {rect(0, 0, 10, 10), rect(20, 20, 5, 5)}, {1, 1}},
      {"overlapping", {rect(0, 0, 10, 10), rect(5, 5, 10, 10)}, {1, 2}},
      {"sharing an edge", {rect(0, 0, 10, 10), rect(10, 0, 10, 10), rect(0, 10, 10, 10)}, {1, 1, 1}},
      {"sharing a corner", {rect(0, 0, 10, 10), rect(10, 10, 10, 10)}, {1, 1}},
      {"over orders 1 and 3",
       {rect(0, 0, 10, 10), rect(100, 0, 10, 10), rect(100, 0, 10, 10), rect(100, 0, 10, 10), rect(5, 0, 100, 5)},
       {1, 1, 2, 3, 4}},
      {"over only the first of a stack", {rect(0, 0, 10, 10), rect(5, 5, 10, 10), rect(0, 0, 3, 3)}, {1, 2, 2}},
      {"inside a larger one", {rect(0, 0, 100, 100), rect(40, 40, 1, 1), rect(60, 60, 1, 1)}, {1, 2, 2}},
      {"zero-sized inside", {rect(0, 0, 10, 10), rect(5, 5, 0, 0)}, {1, 2}},
  };
  for (const Case& c : cases) {
    Tree tree;
    EXPECT_EQ(insert_all(tree, c.rects), c.orders) << c.name;
  }
}

TEST(BoundsTree, ClearStartsAFreshFrame) {
  Tree tree;
  insert_all(tree, {rect(0, 0, 10, 10), rect(0, 0, 10, 10), rect(0, 0, 10, 10)});
  tree.clear();
  EXPECT_EQ(tree.root(), std::nullopt);
  EXPECT_TRUE(tree.nodes().empty());
  // The same rectangle would get 4 here if the three from before the clear still counted.
  EXPECT_EQ(tree.insert(rect(0, 0, 10, 10)), 1u);
}

TEST(BoundsTree, GrowsByALeafAndAnInnerNodePerInsertion) {
  Tree tree;
  insert_all(tree, {rect(0, 0, 10, 10), rect(20, 0, 10, 10)});
  ASSERT_EQ(tree.nodes().size(), 3u);
  // The first leaf is node 0; the second insertion appends its leaf as node 1 and then their
  // parent as node 2, which becomes the root. The older leaf goes left and the new one right.
  EXPECT_EQ(tree.root(), 2u);
  const auto& root = tree.nodes()[2];
  ASSERT_FALSE(root.is_leaf());
  EXPECT_EQ(root.left, 0u);
  EXPECT_EQ(root.right, 1u);
  EXPECT_EQ(root.bounds(), rect(0, 0, 30, 10));
}

// The third rectangle spans x 10 to 20. Joined with the left leaf it makes a box 20 wide and 10
// high, and with the right leaf the same, so both cost 30. The descent goes left only when that
// side is strictly cheaper.
TEST(BoundsTree, EqualDescentCostsGoRight) {
  Tree tree;
  // Halfway between the two: joining either costs the same.
  insert_all(tree, {rect(0, 0, 10, 10), rect(20, 0, 10, 10), rect(10, 0, 10, 10)});

  const auto& root = tree.nodes()[*tree.root()];
  EXPECT_EQ(root.left, 0u);
  // The third insertion appended leaf 3 and inner node 4, and node 4 took the place of leaf 1
  // under the root.
  ASSERT_EQ(root.right, 4u);
  const auto& new_parent = tree.nodes()[4];
  EXPECT_EQ(new_parent.left, 1u);
  EXPECT_EQ(new_parent.right, 3u);
  EXPECT_EQ(root.bounds(), rect(0, 0, 30, 10));
}

// The definition, pair by pair: one more than the highest order among the
// earlier rectangles that intersect. The edges are taken as keys of the IEEE
// total order once, so the comparisons are exactly those of Bounds::intersects.
std::vector<std::uint32_t> orders_by_every_pair(const std::vector<Bounds>& rects) {
  using geometry::detail::total_order_key;
  // The four edge lists and `orders` grow together, so index j means the same rectangle in each.
  std::vector<std::int32_t> left, top, right, bottom;
  std::vector<std::uint32_t> orders;
  for (const Bounds& bounds : rects) {
    const std::int32_t l = total_order_key(bounds.origin.x.value);
    const std::int32_t t = total_order_key(bounds.origin.y.value);
    // The far edges are added in the unit's own arithmetic before the key is taken, as
    // NodeBox::from does, so both sides of the comparison round alike.
    const std::int32_t r = total_order_key((bounds.origin.x + bounds.size.width).value);
    const std::int32_t b = total_order_key((bounds.origin.y + bounds.size.height).value);
    std::uint32_t highest = 0;
    // The current rectangle is appended only after this loop, so it is never compared with itself.
    // The work is quadratic: 50,000 rectangles take about 1.25 billion pair tests.
    for (std::size_t j = 0; j < orders.size(); ++j) {
      const bool intersects = left[j] < r && right[j] > l && top[j] < b && bottom[j] > t;
      highest = intersects ? std::max(highest, orders[j]) : highest;
    }
    left.push_back(l);
    top.push_back(t);
    right.push_back(r);
    bottom.push_back(b);
    orders.push_back(highest + 1);
  }
  return orders;
}

// Integer coordinates on a small grid, so touching edges, duplicates and zero
// sizes are common.
std::vector<Bounds> random_on_a_grid(unsigned seed, int count) {
  std::mt19937 random(seed);
  const auto coordinate = [&](int range) { return static_cast<float>(static_cast<int>(random() % range)); };
  std::vector<Bounds> rects;
  // Origins run from 0 to 59 and sizes from 0 to 11. The order in which the four arguments draw
  // from the generator is unspecified, so another compiler may build other rectangles from the
  // same seed; the comparison still holds because tree and reference get the same list.
  for (int i = 0; i < count; ++i) rects.push_back(rect(coordinate(60), coordinate(60), coordinate(12), coordinate(12)));
  return rects;
}

// A long list painted in reading order: each row a background, then glyph
// runs on top of it, the last run overhanging into the next row.
std::vector<Bounds> list_rows(int count) {
  std::vector<Bounds> rects;
  // Orders climb by two per row. Row 0's background gets 1 and its runs 2; its last run reaches y
  // = 34, past row 1's top at 24, so that background gets 3 and its runs 4. The count is tested in
  // both loops because a list may end in the middle of a row.
  for (int row = 0; static_cast<int>(rects.size()) < count; ++row) {
    const float top = static_cast<float>(row) * 24;
    rects.push_back(rect(0, top, 800, 24));
    for (int run = 0; run < 4 && static_cast<int>(rects.size()) < count; ++run)
      rects.push_back(rect(8 + static_cast<float>(run) * 150, top + 4, 140, run == 3 ? 30 : 16));
  }
  return rects;
}

// Cards on a page, each a background with rows of content, a border drawn
// over it and now and then a popover laid across its neighbours.
std::vector<Bounds> layered_cards(unsigned seed, int count) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(0, 1);
  std::vector<Bounds> rects;
  while (static_cast<int>(rects.size()) < count) {
    const float x = unit(random) * 1600, y = unit(random) * 1200;
    const float width = 100 + unit(random) * 300, height = 60 + unit(random) * 200;
    rects.push_back(rect(x, y, width, height));
    // Rows are 16 high and 20 apart, and one is added only if it ends above the card's bottom
    // edge: a card 60 high gets two, at offsets 8 and 28, as a third would end at 64.
    for (float row = y + 8; row + 16 < y + height; row += 20) rects.push_back(rect(x + 8, row, width - 16, 16));
    rects.push_back(rect(x, y, width, 1));
    if (unit(random) < 0.2f) rects.push_back(rect(x + width / 2, y + height / 2, 400, 300));
  }
  // The loop tests the count only between cards, so the last card can overshoot and is cut here.
  rects.resize(static_cast<std::size_t>(count));
  return rects;
}

TEST(BoundsTree, AgreesWithComparingEveryPair) {
  struct Case {
    std::string name;
    std::vector<Bounds> rects;
  };
  std::vector<Case> cases;
  for (unsigned seed = 0; seed < 20; ++seed) cases.push_back({"random, seed " + std::to_string(seed), random_on_a_grid(seed, 300)});
  cases.push_back({"list rows", list_rows(50'000)});
  cases.push_back({"layered cards", layered_cards(7, 20'000)});
  for (const Case& c : cases) {
    Tree tree;
    ASSERT_EQ(insert_all(tree, c.rects), orders_by_every_pair(c.rects)) << c.name;
  }
}

// The length of the longest path from the root to a leaf.
std::size_t depth(const Tree& tree) {
  std::size_t deepest = 0;
  // The root is dereferenced unchecked, so the tree must not be empty. A lone leaf has depth 0.
  std::vector<std::pair<std::size_t, std::size_t>> pending{{*tree.root(), 0}};
  while (!pending.empty()) {
    // A copy, not a reference, because pop_back destroys the entry it was read from.
    const auto [index, level] = pending.back();
    pending.pop_back();
    deepest = std::max(deepest, level);
    if (const auto& node = tree.nodes()[index]; !node.is_leaf()) {
      pending.push_back({node.left, level + 1});
      pending.push_back({node.right, level + 1});
    }
  }
  return deepest;
}

TEST(BoundsTree, StaysShallowForRectanglesInReadingOrder) {
  const struct {
    const char* name;
    std::vector<Bounds> rects;
  } cases[] = {
      {"list rows", list_rows(10'000)},
      {"a column of equal rows", [] {
         std::vector<Bounds> rects;
         // Neighbouring rows touch at y = 20, 40 and so on without overlapping, so every order is
         // 1 and each new row lands past the same end of the tree's box.
         for (int row = 0; row < 10'000; ++row) rects.push_back(rect(0, static_cast<float>(row) * 20, 300, 20));
         return rects;
       }()},
      {"layered cards", layered_cards(3, 10'000)},
  };
  for (const auto& c : cases) {
    Tree tree;
    insert_all(tree, c.rects);
    // For 10,000 rectangles log2 is about 13.3, so the depth may be at most 26; a tree that had
    // become a spine would be 9,999 deep.
    EXPECT_LE(static_cast<double>(depth(tree)), 2 * std::log2(static_cast<double>(c.rects.size()))) << c.name;
  }
}

}  // namespace
}  // namespace bounds_tree
