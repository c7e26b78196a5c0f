/*
 * Checks the layout tree itself rather than one layout mode: node identity and links, reuse of
 * slots and styles after a clear, calls to leaf measures, rounding, bad numbers and very deep
 * nesting. Each test builds a tree bottom-up, children before the parent that takes their ids,
 * computes the layout from the root and then reads rectangles or styles by node id. Clearing a
 * tree ends the life of its ids, so tests that keep one tree across versions collect new ids each
 * time. Several tests compare a reused tree with an earlier or a fresh one, and so need no
 * expected numbers of their own.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fixture.h"

namespace xlayout::tests {
namespace {

TEST(Tree, KnowsParentsChildrenAndContexts) {
  TestTree tree;
  const NodeId plain = tree.new_leaf(Style{});
  const NodeId measured = tree.new_leaf_with_context(Style{}, content(1, 1));
  const NodeId parent = tree.new_with_children(flex(), {plain, measured});
  EXPECT_EQ(tree.parent(plain), parent);
  EXPECT_EQ(tree.parent(parent), std::nullopt);
  // The comparison covers order as well as membership: children come back in the order they were
  // handed over.
  EXPECT_EQ(std::vector<NodeId>(tree.children(parent).begin(), tree.children(parent).end()),
            (std::vector<NodeId>{plain, measured}));
  EXPECT_EQ(tree.context(plain), nullptr);
  EXPECT_NE(tree.context(measured), nullptr);
  EXPECT_EQ(tree.style(parent).display, Display::Flex);
  // The count includes the container, not just the two leaves.
  EXPECT_EQ(tree.size(), 3u);
}

TEST(Tree, ClearMakesOldIdsStaleAndDropsContexts) {
  // The shared pointer makes the context's lifetime visible: its use count drops when the tree
  // destroys its copy.
  struct Counted {
    std::shared_ptr<int> alive;
  };
  Tree<Counted> tree;
  auto alive = std::make_shared<int>(0);
  const NodeId old = tree.new_leaf_with_context(Style{}, Counted{alive});
  // One reference is the local variable, the other the context held by the tree; the temporary
  // passed in is already gone.
  EXPECT_EQ(alive.use_count(), 2);
  tree.clear();
  EXPECT_EQ(alive.use_count(), 1);
  EXPECT_FALSE(tree.contains(old));
  const NodeId fresh = tree.new_leaf(Style{});
  // The slot is handed out again, so the index alone cannot tell the two nodes apart. The ids must
  // still differ, or an id kept from before the clear would quietly refer to the new node.
  EXPECT_EQ(fresh.index(), old.index());
  EXPECT_NE(fresh, old);
  EXPECT_TRUE(tree.contains(fresh));
  EXPECT_FALSE(tree.contains(NodeId{}));
}

TEST(Tree, NodesKeepTheirOwnStyleWhenOthersLookAlike) {
  // Each variant differs from the base in one field; equal styles may share
  // one copy, but no node may take a style it was not given.
  Style base = flex(FlexDirection::Column);
  base.padding = geometry::Edges<LengthPercentage>::all(LengthPercentage::length(2));
  // Copies the base and applies one change, so that each variant is as close to the base as it can
  // be. A comparison that skipped the changed field would take the two for equal.
  const auto variant = [&](auto change) {
    Style style = base;
    change(style);
    return style;
  };
  const std::vector<Style> variants = {
      variant([](Style& s) { s.size.width = px(40); }),
      variant([](Style& s) { s.min_size.height = px(30); }),
      variant([](Style& s) { s.max_size.width = percent(0.5f); }),
      variant([](Style& s) { s.margin.left = LengthPercentageAuto::auto_(); }),
      variant([](Style& s) { s.padding.top = LengthPercentage::percent(0.1f); }),
      variant([](Style& s) { s.border_widths.bottom = LengthPercentage::length(1); }),
      variant([](Style& s) { s.inset.left = LengthPercentageAuto::length(3); }),
      variant([](Style& s) { s.flex_grow = 1; }),
      variant([](Style& s) { s.flex_shrink = 0; }),
      variant([](Style& s) { s.flex_basis = px(10); }),
      variant([](Style& s) { s.align_self = AlignItems::Center; }),
      variant([](Style& s) { s.aspect_ratio = 2.0f; }),
      variant([](Style& s) { s.gap.height = LengthPercentage::length(4); }),
      variant([](Style& s) { s.grid_column.start = GridPlacement::span_of(2); }),
      variant([](Style& s) {
        s.grid_template_columns = {TrackRepetition{2, {TrackSizing::minmax(px(0), MaxTrackSizing::fraction(1))}}};
      }),
      variant([](Style& s) {
        // Differs from the variant before it only in the repeat count, 3 instead of 2, which tests
        // that templates are compared by their contents.
        s.grid_template_columns = {TrackRepetition{3, {TrackSizing::minmax(px(0), MaxTrackSizing::fraction(1))}}};
      }),
      variant([](Style& s) { s.overflow.y = Overflow::Scroll; }),
      variant([](Style& s) { s.display = Display::None; }),
  };
  TestTree tree;
  std::vector<NodeId> nodes;
  std::vector<Style> given;
  for (const Style& style : variants) {
    // Base and variant alternate twice, so each comes up again right after its look-alike and any
    // sharing has to find the right copy both times.
    for (const Style& each : {base, style, base, style}) {
      nodes.push_back(tree.new_leaf_with_context(each, content(10, 10)));
      given.push_back(each);
    }
  }
  // Read back only once every node exists, so a style overwritten by a later insertion would show
  // up too.
  for (std::size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(tree.style(nodes[i]), given[i]) << "node " << i;
}

TEST(Tree, LaysOutAlikeAfterManySmallerVersions) {
  // A large version, enough small ones for the tree to give its extra room
  // back, then the large one again: slots reused in other roles (leaf or
  // container) answer as freshly made ones do.
  const auto build = [](TestTree& tree, int rows) {
    std::vector<NodeId> all;
    std::vector<NodeId> row_ids;
    for (int row = 0; row < rows; ++row) {
      // On one line the words need 20 + 30 + 25 + 40 plus three spaces of 5, that is 130. The
      // layout is 90 wide, so the text wraps and its height depends on the width it is given.
      const NodeId text = tree.new_leaf_with_context(Style{}, words({20, 30, 25, 40}));
      Style grow;
      // Grow factors run 0, 1, 2 and repeat, so neighbouring rows do not share the same filler
      // style.
      grow.flex_grow = static_cast<float>(row % 3);
      const NodeId filler = tree.new_leaf(grow);
      row_ids.push_back(tree.new_with_children(flex(), {text, filler}));
      // The order here fixes the order of the returned rectangles, and it is the same in each
      // call, so two results can be compared directly.
      all.insert(all.end(), {text, filler, row_ids.back()});
    }
    all.push_back(tree.new_with_children(flex(FlexDirection::Column), row_ids));
    compute(tree, all.back(), 90, 1e6f);
    return rects(tree, all);
  };
  TestTree tree;
  const std::vector<Rect> first = build(tree, 500);
  // Runs kRecentVersions + 1 times, since the bound is included.
  for (std::size_t i = 0; i <= TreeCore::kRecentVersions; ++i) {
    tree.clear();
    // Slot 1 holds a container here and a leaf in the large version.
    const NodeId leaf = tree.new_leaf_with_context(Style{}, content(5, 5));
    compute(tree, tree.new_with_children(flex(), {leaf}), 90, 90);
  }
  // Drops the last small version, so that the large one is built from the first slot again, as it
  // was the first time.
  tree.clear();
  EXPECT_EQ(build(tree, 500), first);
}

TEST(Tree, SharedStylesLayOutAsUnsharedOnesFrameAfterFrame) {
  // One tree kept across frames whose styles come from a palette that
  // changes every frame (so a slot's style, and a style's index, move
  // between frames), against a fresh tree per frame in which no two nodes
  // share a style: each carries its own grid placement, which flex and block
  // layout ignore. Palettes of a few styles, of more than the style table
  // starts with (it grows while the tree is built), and enough small frames
  // for the kept room to shrink before a large one comes back.
  struct Frame {
    int palette;  // distinct styles among the items
    int items;
  };
  // The remainder by 23 sets the width and the quotient the padding, so two indexes below a
  // palette's size never give the same style within a frame. The frame shifts the other values:
  // index 25 in frame 1 has width 4 + 2 + 1 = 7, left padding 1, grow 0 and top margin 1.
  const auto palette_style = [](int frame, int index) {
    Style style;
    style.size.width = px(static_cast<float>(4 + index % 23 + frame % 3));
    style.padding.left = LengthPercentage::length(static_cast<float>(index / 23));
    style.flex_grow = static_cast<float>((index + frame) % 2);
    style.margin.top = LengthPercentageAuto::length(static_cast<float>(frame % 5));
    return style;
  };
  // `given` receives each node's style in the same order as the returned ids, so position i in one
  // belongs to position i in the other.
  const auto build = [&](TestTree& tree, int frame, Frame shape, bool unshared, std::vector<Style>& given) {
    std::vector<NodeId> all;
    std::vector<NodeId> rows;
    std::vector<NodeId> row;
    int unique = 0;
    const auto add = [&](Style style, auto make) {
      // A counter that goes up for every node makes each style unique. The largest frame has 400
      // items, 80 rows and a root, 481 nodes, well inside the 16-bit line number.
      if (unshared) style.grid_row.start = GridPlacement::line_at(static_cast<std::int16_t>(++unique));
      given.push_back(style);
      all.push_back(make(style));
      return all.back();
    };
    for (int item = 0; item < shape.items; ++item) {
      // Stepping by 7 spreads the palette over the rows: with 200 styles, items 0, 1 and 2 take
      // entries 0, 7 and 14.
      const Style style = palette_style(frame, (item * 7) % shape.palette);
      row.push_back(add(style, [&](const Style& s) { return tree.new_leaf_with_context(s, words({12, 8, 15})); }));
      // Closes a row at five items, or earlier at the last item, so that a count not divisible by
      // five would leave no leaf without a parent.
      if (row.size() == 5 || item + 1 == shape.items) {
        rows.push_back(add(flex(), [&](const Style& s) { return tree.new_with_children(s, row); }));
        // The ids are cleared only after the container was made from them; a leaf listed in two
        // rows would have two parents, which the tree refuses.
        row.clear();
      }
    }
    const NodeId root = add(Style{}, [&](const Style& s) { return tree.new_with_children(s, rows); });
    compute(tree, root, 120, 1e6f);
    return std::pair(rects(tree, all), all);
  };
  // The large frame appears twice before the run of small ones and once after it, so it is laid
  // out in a growing tree, in one that has held it before, and after the small frames.
  std::vector<Frame> frames = {{3, 40}, {200, 400}, {1, 10}, {70, 150}, {200, 400}};
  for (std::size_t i = 0; i <= TreeCore::kRecentVersions; ++i) frames.push_back({5, 20});
  frames.push_back({200, 400});

  TestTree kept;
  for (std::size_t frame = 0; frame < frames.size(); ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    // Clearing comes before each build, not after, so the nodes stay valid for the style checks at
    // the end of the loop body.
    kept.clear();
    std::vector<Style> shared_styles;
    const auto [shared_rects, shared_nodes] = build(kept, static_cast<int>(frame), frames[frame], false, shared_styles);
    TestTree fresh;
    std::vector<Style> unshared_styles;
    const auto unshared = build(fresh, static_cast<int>(frame), frames[frame], true, unshared_styles);
    // The rectangles can be compared one by one because both builds add their nodes in the same
    // order.
    EXPECT_EQ(shared_rects, unshared.first);
    for (std::size_t i = 0; i < shared_nodes.size(); ++i) {
      // Checked after the layout ran, so this also shows that computing leaves the stored styles
      // as they were. ASSERT ends the test at the first mismatch instead of reporting hundreds.
      ASSERT_EQ(kept.style(shared_nodes[i]), shared_styles[i]) << "node " << i;
    }
  }
}

TEST(TreeDeathTest, MisuseStops) {
  TestTree tree;
  const NodeId stale = tree.new_leaf(Style{});
  tree.clear();
  // EXPECT_DEATH runs its statement in a child process and matches the text against what that
  // prints to stderr. The tree in this process is unchanged, so the following steps can go on
  // using it.
  EXPECT_DEATH(tree.layout(stale), "is not in the tree");
  const NodeId child = tree.new_leaf(Style{});
  // The parent's id is not needed: what matters is that `child` now has a parent, so the same call
  // must fail the second time.
  tree.new_with_children(Style{}, {child});
  EXPECT_DEATH(tree.new_with_children(Style{}, {child}), "already has a parent");
  // This measure adds a node to the tree that is calling it. The tree has to refuse, as its nodes
  // are being read at that moment.
  const NodeId leaf = tree.new_leaf_with_context(Style{}, [&tree](const MeasureInput&) {
    tree.new_leaf(Style{});
    return Size<float>{};
  });
  EXPECT_DEATH(compute(tree, leaf, 10, 10), "while the layout is being computed");
}

TEST(Measure, WordsGiveIntrinsicSizes) {
  struct Case {
    std::string name;
    Size<AvailableSpace> space;
    // The size of the text leaf alone; the root is checked against it plus its padding. With a
    // definite width of 98, padding leaves 90: 30 + 5 + 50 = 85 fits, while the third word would
    // bring it to 110, so there are two lines of 10. The leaf is 90 wide, not 85, because it fills
    // the block.
    Size<float> expected;
  };
  // Words of 30, 50 and 20 px with 5 px spaces, 10 px lines.
  const std::vector<Case> cases = {
      {"min-content (a tooltip) takes the longest word",
       {AvailableSpace::min_content(), AvailableSpace::min_content()},
       {50, 30}},
      {"max-content takes the sum with spaces", {AvailableSpace::max_content(), AvailableSpace::max_content()}, {110, 10}},
      {"a definite width wraps", {AvailableSpace::definite(98), AvailableSpace::max_content()}, {90, 20}},
  };
  for (const Case& c : cases) {
    TestTree tree;
    const NodeId text = tree.new_leaf_with_context(Style{}, words({30, 50, 20}));
    Style tooltip;
    tooltip.padding = geometry::Edges<LengthPercentage>::all(LengthPercentage::length(4));
    const NodeId root = tree.new_with_children(tooltip, {text});
    compute(tree, root, c.space);
    EXPECT_EQ(tree.layout(text).size, c.expected) << c.name;
    // 8 is the padding of 4 on both sides of each axis.
    EXPECT_EQ(tree.layout(root).size, (Size<float>{c.expected.width + 8, c.expected.height + 8})) << c.name;
  }
}

TEST(Measure, ReceivesTheContentBoxAsGiven) {
  TestTree tree;
  std::vector<MeasureInput> asked;
  Style padded;
  padded.size.width = px(120);
  padded.padding = geometry::Edges<LengthPercentage>::all(LengthPercentage::length(10));
  const NodeId leaf = tree.new_leaf_with_context(padded, [&](const MeasureInput& input) {
    asked.push_back(input);
    // The width of 0 must have no effect, since the style already fixes it; only the height of 7
    // is used.
    return Size<float>{0, 7};
  });
  const NodeId root = tree.new_with_children(Style{}, {leaf});
  compute(tree, root, 300, 200);
  // A single question is enough here: the width is known and only the height is open.
  ASSERT_EQ(asked.size(), 1u);
  // The measure sees the content box: 120 less 10 of padding on each side.
  EXPECT_EQ(asked[0].known_dimensions.width, 100.0f);
  EXPECT_EQ(asked[0].known_dimensions.height, std::nullopt);
  EXPECT_EQ(asked[0].available_space.width, AvailableSpace::definite(100));
  // Padding is added back around the answer: 7 + 10 + 10 = 27 high.
  EXPECT_EQ(tree.layout(leaf).size, (Size<float>{120, 27}));
}

TEST(Measure, AnswersAreCachedForOneComputation) {
  // Nested rows and columns ask their leaves many questions; none twice.
  TestTree tree;
  std::map<std::uint64_t, std::vector<MeasureInput>> asked;
  std::vector<NodeId> rows;
  for (int i = 0; i < 3; ++i) {
    Style grow;
    grow.flex_grow = 1;
    const NodeId text = tree.new_leaf_with_context(grow, words({40, 25, 60}));
    const NodeId icon = tree.new_leaf_with_context(Style{}, words({12}));
    Style row = flex();
    row.align_items = AlignItems::Center;
    rows.push_back(tree.new_with_children(row, {icon, text}));
  }
  Style column = flex(FlexDirection::Column);
  column.align_items = AlignItems::Center;
  const NodeId root = tree.new_with_children(column, rows);
  // Calls the tree directly instead of through `compute`, so that each question can be recorded
  // under its node before the leaf's own measure answers it.
  tree.compute_root_layout(root, {AvailableSpace::definite(150), AvailableSpace::definite(400)},
                           [&](const MeasureInput& input, NodeId node, Measure& measure) {
                             asked[node.value].push_back(input);
                             return measure(input);
                           });
  ASSERT_FALSE(asked.empty());
  for (const auto& [node, inputs] : asked) {
    // Compares each pair of questions to the same leaf; an equal pair means that an answer already
    // given was asked for again.
    for (std::size_t i = 0; i < inputs.size(); ++i)
      for (std::size_t j = i + 1; j < inputs.size(); ++j) EXPECT_FALSE(inputs[i] == inputs[j]) << node;
  }
  // A second computation asks again.
  const std::size_t first = asked.begin()->second.size();
  tree.compute_root_layout(root, {AvailableSpace::definite(150), AvailableSpace::definite(400)},
                           [&](const MeasureInput& input, NodeId node, Measure& measure) {
                             asked[node.value].push_back(input);
                             return measure(input);
                           });
  // The same tree and the same space must give the same questions again, so the count doubles
  // exactly. A cache that outlived the computation would leave it lower.
  EXPECT_EQ(asked.begin()->second.size(), 2 * first);
}

TEST(Rounding, EdgesLandOnAbsolutePixels) {
  TestTree tree;
  Style child_style = sized(10.2f, 10);
  child_style.margin.left = LengthPercentageAuto::length(0.3f);
  const NodeId child = tree.new_leaf(child_style);
  Style parent_style = sized(20, 20);
  parent_style.margin.left = LengthPercentageAuto::length(0.4f);
  const NodeId parent = tree.new_with_children(parent_style, {child});
  const NodeId root = tree.new_with_children(Style{}, {parent});
  compute(tree, root, 100, 100);
  // The child's edge is at 0.7 on the axis: round(0.7) = 1, not round(0.3) = 0;
  // its right edge at 10.9 rounds to 11.
  EXPECT_EQ(rect(tree.layout(parent)), (Rect{0, 0, 20, 20}));
  // Rounding works on absolute edges, and the result is stored relative to the parent's rounded
  // edge: x is 1 − 0 = 1, the width is 11 − 1 = 10.
  EXPECT_EQ(rect(tree.layout(child)), (Rect{1, 0, 10, 10}));
  // The unrounded layout keeps the margin as given, still relative to the parent.
  EXPECT_NEAR(tree.unrounded_layout(child).location.x, 0.3f, 1e-6);
}

TEST(BadValues, CountAsZeroAndNeverLoop) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  TestTree tree;
  std::vector<NodeId> items;
  // Mixes NaN, negative and infinite values in one style, so that they also meet each other, such
  // as a NaN maximum with a negative minimum.
  Style broken;
  broken.size = {px(nan), px(-20)};
  broken.min_size = {px(-5), px(nan)};
  broken.max_size = {px(nan), px(inf)};
  broken.margin.left = LengthPercentageAuto::length(nan);
  broken.padding.top = LengthPercentage::length(-3);
  broken.flex_grow = nan;
  broken.flex_shrink = -1;
  broken.aspect_ratio = nan;
  items.push_back(tree.new_leaf(broken));
  Style grows;
  grows.flex_grow = inf;
  grows.flex_basis = px(nan);
  items.push_back(tree.new_leaf(grows));
  // Here the style is fine and the bad numbers come from the measure, which reaches the layout by
  // another path.
  items.push_back(tree.new_leaf_with_context(Style{}, [nan](const MeasureInput&) { return Size<float>{nan, -4}; }));
  Style row = flex();
  row.gap = {LengthPercentage::length(nan), LengthPercentage::length(-1)};
  const NodeId root = tree.new_with_children(row, items);
  // The space is bad too. With both axes counting as zero, the root ends up 0 × 0, as the last
  // check expects.
  compute(tree, root, {AvailableSpace::definite(nan), AvailableSpace::definite(-50)});
  for (const NodeId item : items) {
    const Layout& layout = tree.layout(item);
    // A location need only be finite and may be negative; the sizes below must also not be
    // negative.
    EXPECT_TRUE(std::isfinite(layout.location.x) && std::isfinite(layout.location.y));
    EXPECT_TRUE(std::isfinite(layout.size.width) && layout.size.width >= 0);
    EXPECT_TRUE(std::isfinite(layout.size.height) && layout.size.height >= 0);
  }
  EXPECT_EQ(tree.layout(root).size, (Size<float>{0, 0}));
}

// Runs `body` on a thread with the interface thread's stack (256 MiB).
template <typename F>
void on_interface_stack(F body) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, std::size_t{256} << 20);
  pthread_t thread;
  // A thread entry point must be a plain function pointer, so the lambda captures nothing and gets
  // `body` through the context argument. ASSERT returns from the enclosing function on failure,
  // which is why this helper returns void.
  ASSERT_EQ(pthread_create(
                &thread, &attributes,
                [](void* context) -> void* {
                  (*static_cast<F*>(context))();
                  return nullptr;
                },
                &body),
            0);
  // Joining before returning keeps `body`, whose address the thread holds, alive while it runs,
  // and lets the caller read the finished layout without further locking.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

TEST(Depth, ATenThousandDeepChainLaysOut) {
  struct Case {
    std::string name;
    Style link;
  };
  Style padded;
  padded.padding.left = LengthPercentage::length(0.01f);
  Style column = flex(FlexDirection::Column);
  column.padding.top = LengthPercentage::length(0.01f);
  Style centred = flex(FlexDirection::Column);
  centred.align_items = AlignItems::Center;
  const std::vector<Case> cases = {{"block", padded}, {"flex column", column}, {"centred flex", centred}};
  for (const Case& c : cases) {
    TestTree tree;
    NodeId node = tree.new_leaf_with_context(Style{}, content(50, 10));
    const NodeId leaf = node;
    // Wraps the chain from the inside out: `node` ends as the outermost container, while `leaf`
    // keeps the innermost id.
    for (int depth = 0; depth < 10'000; ++depth) node = tree.new_with_children(c.link, {node});
    // Only the layout runs on the large stack; the loop that builds the chain needs no depth of
    // its own.
    on_interface_stack([&] { compute(tree, node, 300, 200); });
    EXPECT_EQ(tree.layout(leaf).size.height, 10) << c.name;
    // Only the column has vertical padding: 10,000 × 0.01 = 100 on top of the leaf's 10 gives 110.
    // The block's padding is on the left, so it narrows the content and leaves the height at 10.
    EXPECT_EQ(tree.layout(node).size.height, c.name == "flex column" ? 110 : 10) << c.name;
  }
}

}  // namespace
}  // namespace xlayout::tests
