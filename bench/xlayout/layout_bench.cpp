// A chat-like tree of 10,000 nodes: a scrolling column of 2,000 message rows,
// each an avatar, a body column holding a measured paragraph, and an actions
// row. Measured paragraphs wrap words of a few fixed widths greedily, about
// what a text system's line layout answers.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "xlayout/tree.h"

namespace {

using namespace xlayout;
using geometry::Size;

constexpr int kRows = 2000;  // five nodes each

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

Style fixed(float width, float height) {
  Style style;
  style.size = {Dimension::length(width), Dimension::length(height)};
  style.flex_shrink = 0;
  return style;
}

// Builds the tree; returns its root and one paragraph leaf per row.
NodeId build(Tree<Paragraph>& tree, std::vector<NodeId>& paragraphs) {
  Style row;
  row.display = Display::Flex;
  row.align_items = AlignItems::FlexStart;
  row.gap = {LengthPercentage::length(12), LengthPercentage::length(0)};
  row.padding = geometry::Edges<LengthPercentage>::all(LengthPercentage::length(8));
  Style body;
  body.display = Display::Flex;
  body.flex_direction = FlexDirection::Column;
  body.flex_grow = 1;
  body.flex_basis = Dimension::length(0);
  Style actions = fixed(72, 24);
  actions.display = Display::Flex;
  actions.justify_content = AlignContent::FlexEnd;

  std::vector<NodeId> rows;
  rows.reserve(kRows);
  paragraphs.clear();
  for (int i = 0; i < kRows; ++i) {
    const NodeId avatar = tree.new_leaf(fixed(32, 32));
    const NodeId text = tree.new_leaf_with_context(Style{}, Paragraph{8 + (i * 37) % 120});
    paragraphs.push_back(text);
    const NodeId message = tree.new_with_children(body, {text});
    const NodeId buttons = tree.new_leaf(actions);
    rows.push_back(tree.new_with_children(row, {avatar, message, buttons}));
  }
  Style column;
  column.display = Display::Flex;
  column.flex_direction = FlexDirection::Column;
  column.overflow = {Overflow::Hidden, Overflow::Scroll};
  column.scrollbar_width = 8;
  column.size = {Dimension::percent(1), Dimension::percent(1)};
  return tree.new_with_children(column, rows);
}

void compute(Tree<Paragraph>& tree, NodeId root) {
  tree.compute_root_layout(root, {AvailableSpace::definite(1200), AvailableSpace::definite(900)},
                           [](const MeasureInput& input, NodeId, Paragraph& paragraph) {
                             return measure_paragraph(input, paragraph);
                           });
}

// What a window does each frame: rebuild the tree and solve it.
void BM_LayoutFromScratch(benchmark::State& state) {
  Tree<Paragraph> tree;
  std::vector<NodeId> paragraphs;
  for (auto _ : state) {
    tree.clear();
    const NodeId root = build(tree, paragraphs);
    compute(tree, root);
    benchmark::DoNotOptimize(tree.layout(root));
  }
  state.counters["nodes"] = static_cast<double>(tree.size());
}
BENCHMARK(BM_LayoutFromScratch)->Unit(benchmark::kMillisecond);

// The same tree solved again after one paragraph changed its text.
void BM_LayoutAfterOneMeasureChanged(benchmark::State& state) {
  Tree<Paragraph> tree;
  std::vector<NodeId> paragraphs;
  const NodeId root = build(tree, paragraphs);
  compute(tree, root);
  std::uint32_t step = 0;
  for (auto _ : state) {
    tree.context(paragraphs[step++ % paragraphs.size()])->words += 1;
    compute(tree, root);
    benchmark::DoNotOptimize(tree.layout(root));
  }
}
BENCHMARK(BM_LayoutAfterOneMeasureChanged)->Unit(benchmark::kMillisecond);

}  // namespace
