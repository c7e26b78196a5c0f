/*
 * Checks a summary tree against plain vectors: the tests build trees from numbered items, then
 * compare iteration, totals and cursor positions with what the vector gives. Items carry a count
 * and a width, so the same tree can be seeked or split in either measure. The helpers rest on ids
 * equalling positions, which lets a wrong order or a lost item show up as a wrong id. Later tests
 * cover cursor bias and movement, copies that diverge, splitting and rejoining, and the empty
 * tree.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <ranges>
#include <vector>

#include "sum_tree/sum_tree.h"

namespace sum_tree {
namespace {

using ::testing::ElementsAreArray;

// Items of a given width; their summary counts them and adds up their widths,
// so a tree can be measured in items (Count) or in width (Width).
struct Stats {
  std::size_t count = 0;
  std::size_t width = 0;
  Stats& operator+=(const Stats& more) {
    count += more.count;
    width += more.width;
    return *this;
  }
};

// A position measured in items: adding a summary moves it on by that summary's count and ignores
// the width. Width below does the reverse.
struct Count {
  std::size_t value = 0;
  Count& operator+=(const Stats& stats) {
    value += stats.count;
    return *this;
  }
  friend auto operator<=>(const Count&, const Count&) = default;
};

struct Width {
  std::size_t value = 0;
  Width& operator+=(const Stats& stats) {
    value += stats.width;
    return *this;
  }
  // The defaulted ordering also supplies ==, which lets two cursors' start() positions be compared
  // directly.
  friend auto operator<=>(const Width&, const Width&) = default;
};

struct Span {
  int id = 0;
  std::size_t width = 0;
  using Summary = Stats;
  Stats summary() const { return {1, width}; }
};

using Tree = SumTree<Span>;
static_assert(std::ranges::input_range<Tree>);

// Ids run from 0, so with the default width item i has id i and covers widths 3i to 3i + 3. The
// expected numbers in the tests below are worked out from this.
std::vector<Span> spans(std::size_t count, std::size_t width = 3) {
  std::vector<Span> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back({static_cast<int>(i), width});
  return out;
}

// Reduces items to their ids, since Span has no equality operator for a matcher to use.
std::vector<int> ids(const std::ranges::input_range auto& items) {
  std::vector<int> out;
  for (const Span& span : items) out.push_back(span.id);
  return out;
}

// Every item is found where the summaries say it is.
void expect_every_item_seekable(const Tree& tree, const std::vector<Span>& items) {
  auto cursor = tree.cursor<Count>();
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Count{i} is the boundary between items i - 1 and i. Right bias lands on item i; Left would
    // land on i - 1 for every i above 0.
    cursor.seek(Count{i}, Bias::Right);
    // A failed ASSERT leaves only this helper, so the null check guards the dereference below
    // while the calling test carries on.
    ASSERT_NE(cursor.item(), nullptr) << i;
    ASSERT_EQ(cursor.item()->id, items[i].id) << i;
    ASSERT_EQ(cursor.start().value, i);
  }
}

TEST(SumTree, EveryWayOfBuildingKeepsTheItemsInOrder) {
  // Includes the empty tree, and both 12 and 144 (12 × 12) together with the count one above.
  for (const std::size_t count : {0u, 1u, 5u, 12u, 13u, 144u, 145u, 2000u}) {
    SCOPED_TRACE(count);
    const auto items = spans(count);

    const auto built = Tree::from_items(items);

    Tree pushed;
    for (const Span& span : items) pushed.push(span);

    // Pieces of random sizes appended one after another: trees of every
    // height meet trees of every other height.
    Tree appended;
    std::mt19937 random(static_cast<unsigned>(count));
    for (std::size_t at = 0; at < count;) {
      // At least 1, so the loop advances, and at most 300 or what remains; 2000 items therefore
      // take seven pieces or more.
      const std::size_t size = std::min<std::size_t>(count - at, random() % 300 + 1);
      appended.append(Tree::from_items(std::span(items).subspan(at, size)));
      at += size;
    }

    // Pointers, because an initializer list of trees would copy them.
    for (const Tree* tree : std::initializer_list<const Tree*>{&built, &pushed, &appended}) {
      EXPECT_THAT(ids(*tree), ElementsAreArray(ids(items)));
      EXPECT_EQ(tree->summary().count, count);
      EXPECT_EQ(tree->summary().width, 3 * count);
      EXPECT_EQ(tree->is_empty(), count == 0);
      expect_every_item_seekable(*tree, items);
    }
  }
}

TEST(SumTree, ASmallTreeAppendedOntoATallOneAndTheOtherWayRound) {
  const auto items = spans(1000);
  const std::span all(items);

  Tree tall_then_small = Tree::from_items(all.first(990));
  tall_then_small.append(Tree::from_items(all.subspan(990)));
  Tree small_then_tall = Tree::from_items(all.first(3));
  small_then_tall.append(Tree::from_items(all.subspan(3)));

  for (const Tree* tree : std::initializer_list<const Tree*>{&tall_then_small, &small_then_tall}) {
    EXPECT_THAT(ids(*tree), ElementsAreArray(ids(items)));
    expect_every_item_seekable(*tree, items);
  }
}

TEST(Cursor, BiasDecidesWhichItemABoundaryLandsOn) {
  const Tree tree = Tree::from_items(spans(4));  // widths 3: 0..3, 3..6, 6..9, 9..12
  auto cursor = tree.cursor<Width>();
  struct Case {
    std::size_t target;
    Bias bias;
    int id;  // -1: past the last item
    std::size_t start;
  };
  // Width 3 both ends item 0 and starts item 1: Right gives id 1 from 3, Left gives id 0 from 0.
  // At 0 no item ends, so Left also gives item 0. Past the last item, start and end are both the
  // total, 12.
  for (const Case c : {Case{0, Bias::Right, 0, 0}, Case{0, Bias::Left, 0, 0}, Case{2, Bias::Right, 0, 0},
                       Case{3, Bias::Right, 1, 3}, Case{3, Bias::Left, 0, 0}, Case{11, Bias::Left, 3, 9},
                       Case{12, Bias::Left, 3, 9}, Case{12, Bias::Right, -1, 12}, Case{40, Bias::Left, -1, 12}}) {
    cursor.seek(Width{c.target}, c.bias);
    SCOPED_TRACE(testing::Message() << c.target << (c.bias == Bias::Left ? " left" : " right"));
    EXPECT_EQ(cursor.item() ? cursor.item()->id : -1, c.id);
    EXPECT_EQ(cursor.start().value, c.start);
    EXPECT_EQ(cursor.end().value, c.id < 0 ? 12 : c.start + 3);
  }
}

TEST(Cursor, SeekingForwardAgreesWithSeekingFromTheStart) {
  std::vector<Span> items;
  std::mt19937 random(7);
  // Items of zero width put several boundaries at the same width, where the two ways of seeking
  // could most easily disagree on the item.
  for (int i = 0; i < 3000; ++i) items.push_back({i, random() % 5});  // zero widths included
  const Tree tree = Tree::from_items(items);
  const std::size_t total = tree.summary().width;

  auto forward = tree.cursor<Width>();
  auto fresh = tree.cursor<Width>();
  std::size_t target = 0;
  while (target <= total + 2) {
    const Bias bias = random() % 2 ? Bias::Left : Bias::Right;
    forward.seek_forward(Width{target}, bias);
    fresh.seek(Width{target}, bias);
    // Both cursors walk the same tree, so this compares which item they stand on, not just its id;
    // past the end both are null.
    ASSERT_EQ(forward.item(), fresh.item()) << target;
    ASSERT_EQ(forward.start(), fresh.start()) << target;
    // The step is at least 1, so targets only rise. A falling target would make the cursors
    // differ, as seek_forward does not go back.
    target += 1 + random() % 40;
  }
}

TEST(Cursor, SeekingForwardNeverMovesBack) {
  const Tree tree = Tree::from_items(spans(100));
  auto cursor = tree.cursor<Count>();
  cursor.seek(Count{50}, Bias::Right);
  cursor.seek_forward(Count{10}, Bias::Right);
  EXPECT_EQ(cursor.item()->id, 50);
}

TEST(Cursor, NextWalksEveryItemThenStopsPastTheEnd) {
  const Tree tree = Tree::from_items(spans(200));
  auto cursor = tree.cursor<Width>();
  // The walk begins without a seek: a new cursor already stands on the first item.
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(cursor.item()->id, i);
    ASSERT_EQ(cursor.start().value, 3u * i);
    cursor.next();
  }
  EXPECT_EQ(cursor.item(), nullptr);
  EXPECT_EQ(cursor.start().value, 600u);
  // A further next() past the end must leave the cursor there.
  cursor.next();
  EXPECT_EQ(cursor.item(), nullptr);
  cursor.reset();
  EXPECT_EQ(cursor.item()->id, 0);
}

TEST(Cursor, OnAnEmptyTreeThereIsNothing) {
  const Tree tree;
  auto cursor = tree.cursor<Width>();
  EXPECT_EQ(cursor.item(), nullptr);
  cursor.seek(Width{0}, Bias::Left);
  EXPECT_EQ(cursor.item(), nullptr);
  cursor.seek_forward(Width{5}, Bias::Right);
  EXPECT_EQ(cursor.item(), nullptr);
  EXPECT_EQ(cursor.start().value, 0u);
  EXPECT_EQ(Tree().begin(), std::default_sentinel);
}

TEST(SumTree, CopiesShareNodesButChangeIndependently) {
  Tree original = Tree::from_items(spans(500));
  const Tree copy = original;
  // Taken before the original changes, so the cursor stands on the shared last item when
  // update_last runs.
  auto cursor = copy.cursor<Count>();
  cursor.seek(Count{499}, Bias::Right);

  original.update_last([](Span& last) { last.width = 100; });
  original.push(Span{500, 3});

  EXPECT_EQ(copy.summary().count, 500u);
  EXPECT_EQ(copy.summary().width, 1500u);
  EXPECT_EQ(copy.last()->width, 3u);
  EXPECT_EQ(cursor.item()->width, 3u) << "a cursor keeps walking the items it started on";
  EXPECT_EQ(original.summary().count, 501u);
  // The last item grows from 3 to 100, adding 97, and the pushed one adds 3: 1600 in all.
  EXPECT_EQ(original.summary().width, 1500u + 97u + 3u);
}

TEST(SumTree, UpdateLastRefreshesTheSummariesAbove) {
  Tree tree = Tree::from_items(spans(1000));
  tree.update_last([](Span& last) { last.width = 10; });
  EXPECT_EQ(tree.summary().width, 3 * 999 + 10u);
  auto cursor = tree.cursor<Width>();
  // 3006 is beyond the old total of 3000 but inside the last item, now 2997 to 3007, so a stale
  // summary would miss it.
  cursor.seek(Width{3 * 999 + 9}, Bias::Right);
  EXPECT_EQ(cursor.item()->id, 999);
  cursor.seek(Width{3 * 999 + 10}, Bias::Right);
  EXPECT_EQ(cursor.item(), nullptr);
}

TEST(SumTree, SplitCutsBeforeTheItemThatHoldsTheTarget) {
  const auto items = spans(1000);  // widths 3
  const Tree tree = Tree::from_items(items);
  const struct {
    const char* name;
    std::size_t count;  // where to cut, in items (Count) or width 3 × count (Width)
    std::size_t width_target;
    Bias bias;
    std::size_t cut;  // items in the first half
  } cases[] = {
      {"at the start", 0, 0, Bias::Right, 0},
      {"inside the first leaf", 5, 15, Bias::Right, 5},
      {"on a node boundary", 144, 432, Bias::Right, 144},
      {"a width inside an item keeps it whole in the second half", 500, 1501, Bias::Right, 500},
      {"a boundary with left bias takes the item that ends there", 500, 1500, Bias::Left, 499},
      {"the last item", 999, 2997, Bias::Right, 999},
      {"at the end", 1000, 3000, Bias::Right, 1000},
      {"past the end", 5000, 9000, Bias::Right, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The count split uses Right bias in every row, so it cuts at the count itself. In the
    // left-bias row it cuts at 500 while the width split cuts at 499.
    const auto by_count = tree.split(Count{c.count}, c.bias == Bias::Left ? Bias::Right : c.bias);
    const auto by_width = tree.split(Width{c.width_target}, c.bias);
    // A count past the end, such as 5000, puts all 1000 items in the first half.
    const std::size_t count_cut = std::min<std::size_t>(c.count, 1000);
    const std::span all(items);
    for (const auto& [halves, cut] : {std::pair{&by_count, count_cut}, std::pair{&by_width, c.cut}}) {
      EXPECT_THAT(ids(halves->first), ElementsAreArray(ids(all.first(cut))));
      EXPECT_THAT(ids(halves->second), ElementsAreArray(ids(all.subspan(cut))));
      EXPECT_EQ(halves->first.summary().count, cut);
      expect_every_item_seekable(halves->first, std::vector<Span>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(cut)));
      // Positions in the second half restart at 0 while its ids go on from the cut.
      expect_every_item_seekable(halves->second, std::vector<Span>(all.begin() + static_cast<std::ptrdiff_t>(cut), all.end()));
    }
  }
  EXPECT_EQ(tree.summary().count, 1000u) << "the tree split stays whole";

  // The halves put back together, with something new between them.
  auto [before, after] = tree.split(Count{300}, Bias::Right);
  // The first half holds positions 0 to 299, so the new item takes position 300 and the old item
  // 300 follows it.
  before.push(Span{-1, 7});
  before.append(std::move(after));
  EXPECT_EQ(before.summary().count, 1001u);
  EXPECT_EQ(before.summary().width, 3007u);
  auto cursor = before.cursor<Count>();
  cursor.seek(Count{300}, Bias::Right);
  EXPECT_EQ(cursor.item()->id, -1);
  cursor.next();
  EXPECT_EQ(cursor.item()->id, 300);

  const auto [none, empty] = Tree().split(Count{3}, Bias::Right);
  EXPECT_TRUE(none.is_empty());
  EXPECT_TRUE(empty.is_empty());
}

// Googletest runs suites whose names end in DeathTest before the others. The statement runs in a
// child process, whose error output must match the text.
TEST(SumTreeDeathTest, UpdateLastNeedsAnItem) {
  Tree tree;
  EXPECT_DEATH(tree.update_last([](Span&) {}), "update_last on an empty sum tree");
}

}  // namespace
}  // namespace sum_tree
