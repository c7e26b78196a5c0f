#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bounds_tree/bounds_tree.h"

namespace bounds_tree {
namespace {

using geometry::ScaledPixels;
using Bounds = geometry::Bounds<ScaledPixels>;
using Tree = BoundsTree<ScaledPixels>;

Bounds rect(float x, float y, float width, float height) {
  return {{ScaledPixels(x), ScaledPixels(y)}, {ScaledPixels(width), ScaledPixels(height)}};
}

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
  EXPECT_EQ(tree.insert(rect(0, 0, 10, 10)), 1u);
}

TEST(BoundsTree, GrowsByALeafAndAnInnerNodePerInsertion) {
  Tree tree;
  insert_all(tree, {rect(0, 0, 10, 10), rect(20, 0, 10, 10)});
  ASSERT_EQ(tree.nodes().size(), 3u);
  EXPECT_EQ(tree.root(), 2u);
  const auto& root = std::get<Tree::Internal>(tree.nodes()[2].kind);
  EXPECT_EQ(root.left, 0u);
  EXPECT_EQ(root.right, 1u);
  EXPECT_EQ(root.bounds, rect(0, 0, 30, 10));
}

TEST(BoundsTree, EqualDescentCostsGoRight) {
  Tree tree;
  // Halfway between the two: joining either costs the same.
  insert_all(tree, {rect(0, 0, 10, 10), rect(20, 0, 10, 10), rect(10, 0, 10, 10)});

  const auto& root = std::get<Tree::Internal>(tree.nodes()[*tree.root()].kind);
  EXPECT_EQ(root.left, 0u);
  ASSERT_EQ(root.right, 4u);
  const auto& new_parent = std::get<Tree::Internal>(tree.nodes()[4].kind);
  EXPECT_EQ(new_parent.left, 1u);
  EXPECT_EQ(new_parent.right, 3u);
  EXPECT_EQ(root.bounds, rect(0, 0, 30, 10));
}

// Against the definition: one more than the highest order among the earlier
// rectangles that intersect. Integer coordinates on a small grid make touching
// edges, duplicates and zero sizes common.
TEST(BoundsTree, AgreesWithComparingEveryPair) {
  for (unsigned seed = 0; seed < 20; ++seed) {
    std::mt19937 random(seed);
    const auto coordinate = [&](int range) { return static_cast<float>(static_cast<int>(random() % range)); };
    std::vector<Bounds> rects;
    for (int i = 0; i < 300; ++i) rects.push_back(rect(coordinate(60), coordinate(60), coordinate(12), coordinate(12)));

    Tree tree;
    std::vector<std::uint32_t> expected;
    for (std::size_t i = 0; i < rects.size(); ++i) {
      std::uint32_t highest = 0;
      for (std::size_t j = 0; j < i; ++j)
        if (rects[j].intersects(rects[i])) highest = std::max(highest, expected[j]);
      expected.push_back(highest + 1);
    }
    ASSERT_EQ(insert_all(tree, rects), expected) << "seed " << seed;
  }
}

}  // namespace
}  // namespace bounds_tree
