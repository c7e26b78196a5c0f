// Layout of the trees a window solves every frame, rebuilt and solved from
// scratch, with the time per node:
// - chat: 10,000 nodes, a scrolling column of 2,000 message rows, each an
//   avatar, a body column holding a measured paragraph, and an actions row;
//   solved from scratch, and again after one paragraph's measure changed;
// - cards: a grid of 400 prompt cards in four columns, each a column of a
//   title, a wrapped description and an image of fixed aspect ratio;
// - toolbars: 500 wrapping rows of eight buttons each (icon and label);
// - panels: 1,000 rows of three panels with a flex basis of 0, the middle one
//   a scroll box, each holding a heading and a paragraph;
// - tooltips: 1,000 min-content roots, each a padded column of two paragraphs.
// Measured paragraphs wrap words of a few fixed widths greedily, about what a
// text system's line layout answers.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "xlayout/tree.h"

namespace {

using namespace xlayout;
using geometry::Size;

struct Paragraph {
  int words;
};

Size<float> measure_paragraph(const MeasureInput& input, const Paragraph& paragraph) {
  constexpr float kWordWidths[] = {31, 17, 44, 23, 58, 12, 36};
  constexpr float kSpace = 4;
  constexpr float kLineHeight = 18;
  float limit = 1e9f;
  if (input.known_dimensions.width) limit = *input.known_dimensions.width;
  else if (input.available_space.width.kind == AvailableSpace::Kind::Definite) limit = input.available_space.width.value;
  else if (input.available_space.width.kind == AvailableSpace::Kind::MinContent) limit = 0;
  float widest = 0;
  float line = -1;
  int lines = 1;
  for (int i = 0; i < paragraph.words; ++i) {
    const float word = kWordWidths[i % 7];
    if (line >= 0 && line + kSpace + word > limit) {
      ++lines;
      line = -1;
    }
    line = line < 0 ? word : line + kSpace + word;
    widest = std::max(widest, line);
  }
  return {input.known_dimensions.width.value_or(widest), static_cast<float>(lines) * kLineHeight};
}

using LayoutTree = Tree<Paragraph>;

LengthPercentage length(float value) { return LengthPercentage::length(value); }

Style fixed(float width, float height) {
  Style style;
  style.size = {Dimension::length(width), Dimension::length(height)};
  style.flex_shrink = 0;
  return style;
}

Style flex(FlexDirection direction) {
  Style style;
  style.display = Display::Flex;
  style.flex_direction = direction;
  return style;
}

// A scrolling column filling the window, around `children`.
NodeId window_column(LayoutTree& tree, const std::vector<NodeId>& children) {
  Style column = flex(FlexDirection::Column);
  column.overflow = {Overflow::Hidden, Overflow::Scroll};
  column.scrollbar_width = 8;
  column.size = {Dimension::percent(1), Dimension::percent(1)};
  return tree.new_with_children(column, children);
}

NodeId build_chat(LayoutTree& tree, std::vector<NodeId>& paragraphs) {
  Style row = flex(FlexDirection::Row);
  row.align_items = AlignItems::FlexStart;
  row.gap = {length(12), length(0)};
  row.padding = geometry::Edges<LengthPercentage>::all(length(8));
  Style body = flex(FlexDirection::Column);
  body.flex_grow = 1;
  body.flex_basis = Dimension::length(0);
  Style actions = fixed(72, 24);
  actions.display = Display::Flex;
  actions.justify_content = AlignContent::FlexEnd;

  std::vector<NodeId> rows;
  for (int i = 0; i < 2000; ++i) {
    const NodeId avatar = tree.new_leaf(fixed(32, 32));
    const NodeId text = tree.new_leaf_with_context(Style{}, Paragraph{8 + (i * 37) % 120});
    paragraphs.push_back(text);
    const NodeId message = tree.new_with_children(body, {text});
    const NodeId buttons = tree.new_leaf(actions);
    rows.push_back(tree.new_with_children(row, {avatar, message, buttons}));
  }
  return window_column(tree, rows);
}

NodeId build_cards(LayoutTree& tree, std::vector<NodeId>& paragraphs) {
  Style card = flex(FlexDirection::Column);
  card.padding = geometry::Edges<LengthPercentage>::all(length(12));
  card.gap = {length(0), length(6)};
  Style image;
  image.aspect_ratio = 16.0f / 9.0f;
  std::vector<NodeId> cards;
  for (int i = 0; i < 400; ++i) {
    const NodeId title = tree.new_leaf_with_context(Style{}, Paragraph{2 + i % 4});
    const NodeId text = tree.new_leaf_with_context(Style{}, Paragraph{10 + (i * 13) % 40});
    paragraphs.push_back(text);
    const NodeId picture = tree.new_leaf(image);
    cards.push_back(tree.new_with_children(card, {title, text, picture}));
  }
  Style grid;
  grid.display = Display::Grid;
  grid.grid_template_columns = {
      TrackRepetition{4, {TrackSizing::minmax(Dimension::length(0), MaxTrackSizing::fraction(1))}}};
  grid.gap = {length(16), length(16)};
  grid.padding = geometry::Edges<LengthPercentage>::all(length(16));
  return window_column(tree, {tree.new_with_children(grid, cards)});
}

NodeId build_toolbars(LayoutTree& tree, std::vector<NodeId>& paragraphs) {
  Style toolbar = flex(FlexDirection::Row);
  toolbar.flex_wrap = FlexWrap::Wrap;
  toolbar.gap = {length(4), length(4)};
  toolbar.padding = geometry::Edges<LengthPercentage>::all(length(4));
  Style button = flex(FlexDirection::Row);
  button.align_items = AlignItems::Center;
  button.gap = {length(4), length(0)};
  button.padding = {length(4), length(8), length(4), length(8)};
  std::vector<NodeId> toolbars;
  for (int i = 0; i < 500; ++i) {
    std::vector<NodeId> buttons;
    for (int b = 0; b < 8; ++b) {
      const NodeId icon = tree.new_leaf(fixed(16, 16));
      const NodeId label = tree.new_leaf_with_context(Style{}, Paragraph{1 + (i + b) % 3});
      paragraphs.push_back(label);
      buttons.push_back(tree.new_with_children(button, {icon, label}));
    }
    toolbars.push_back(tree.new_with_children(toolbar, buttons));
  }
  return window_column(tree, toolbars);
}

NodeId build_panels(LayoutTree& tree, std::vector<NodeId>& paragraphs) {
  Style row = flex(FlexDirection::Row);
  row.gap = {length(8), length(0)};
  Style panel = flex(FlexDirection::Column);
  panel.flex_grow = 1;
  panel.flex_basis = Dimension::length(0);
  panel.padding = geometry::Edges<LengthPercentage>::all(length(6));
  Style scroller = panel;
  scroller.overflow = {Overflow::Hidden, Overflow::Scroll};
  scroller.scrollbar_width = 8;
  scroller.max_size.height = Dimension::length(120);
  std::vector<NodeId> rows;
  for (int i = 0; i < 1000; ++i) {
    std::vector<NodeId> panels;
    for (int p = 0; p < 3; ++p) {
      const NodeId heading = tree.new_leaf_with_context(Style{}, Paragraph{3});
      const NodeId text = tree.new_leaf_with_context(Style{}, Paragraph{6 + (i * 7 + p * 11) % 60});
      paragraphs.push_back(text);
      panels.push_back(tree.new_with_children(p == 1 ? scroller : panel, {heading, text}));
    }
    rows.push_back(tree.new_with_children(row, panels));
  }
  return window_column(tree, rows);
}

void solve(LayoutTree& tree, NodeId root, Size<AvailableSpace> space) {
  tree.compute_root_layout(root, space, [](const MeasureInput& input, NodeId, Paragraph& paragraph) {
    return measure_paragraph(input, paragraph);
  });
}

const Size<AvailableSpace> kWindow = {AvailableSpace::definite(1200), AvailableSpace::definite(900)};

// Reports the tree's node count and the time per node.
void report(benchmark::State& state, const LayoutTree& tree) {
  const double nodes = static_cast<double>(tree.size());
  state.counters["nodes"] = nodes;
  state.counters["per_node"] =
      benchmark::Counter(nodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// What a window does each frame: rebuild the tree and solve it.
void BM_LayoutFromScratch(benchmark::State& state,
                          const std::function<NodeId(LayoutTree&, std::vector<NodeId>&)>& build) {
  LayoutTree tree;
  std::vector<NodeId> paragraphs;
  for (auto _ : state) {
    tree.clear();
    paragraphs.clear();
    const NodeId root = build(tree, paragraphs);
    solve(tree, root, kWindow);
    benchmark::DoNotOptimize(tree.layout(root));
  }
  report(state, tree);
}
BENCHMARK_CAPTURE(BM_LayoutFromScratch, chat, build_chat)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LayoutFromScratch, cards, build_cards)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LayoutFromScratch, toolbars, build_toolbars)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LayoutFromScratch, panels, build_panels)->Unit(benchmark::kMillisecond);

// The chat tree solved again after one paragraph changed its text.
void BM_LayoutAfterOneMeasureChanged(benchmark::State& state) {
  LayoutTree tree;
  std::vector<NodeId> paragraphs;
  const NodeId root = build_chat(tree, paragraphs);
  solve(tree, root, kWindow);
  std::uint32_t step = 0;
  for (auto _ : state) {
    tree.context(paragraphs[step++ % paragraphs.size()])->words += 1;
    solve(tree, root, kWindow);
    benchmark::DoNotOptimize(tree.layout(root));
  }
  report(state, tree);
}
BENCHMARK(BM_LayoutAfterOneMeasureChanged)->Unit(benchmark::kMillisecond);

// Tooltips and drag previews: small trees solved at their min-content width.
void BM_LayoutOfMinContentRoots(benchmark::State& state) {
  LayoutTree tree;
  std::vector<NodeId> roots;
  for (int i = 0; i < 1000; ++i) {
    Style tooltip = flex(FlexDirection::Column);
    tooltip.padding = geometry::Edges<LengthPercentage>::all(length(6));
    tooltip.gap = {length(0), length(4)};
    const NodeId title = tree.new_leaf_with_context(Style{}, Paragraph{2 + i % 3});
    const NodeId text = tree.new_leaf_with_context(Style{}, Paragraph{5 + i % 20});
    roots.push_back(tree.new_with_children(tooltip, {title, text}));
  }
  const Size<AvailableSpace> space = {AvailableSpace::min_content(), AvailableSpace::max_content()};
  for (auto _ : state) {
    for (const NodeId root : roots) solve(tree, root, space);
    benchmark::DoNotOptimize(tree.layout(roots.back()));
  }
  report(state, tree);
}
BENCHMARK(BM_LayoutOfMinContentRoots)->Unit(benchmark::kMillisecond);

}  // namespace
