#pragma once

// One computation over a node tree. A node answers what its parent asks
// (`compute`): its border-box size for given known sizes and available space,
// and in PerformLayout mode it also places its children, writing their
// unrounded layouts. Block and flex containers ask their children in turn,
// so the recursion follows the tree; ComputeSize answers are cached per node
// for the computation, which keeps intrinsic sizing from asking the same
// subtree the same question twice.

#include <cstddef>
#include <cstdint>
#include <span>

#include "node.h"
#include "resolve.h"
#include "xstd/function_ref.h"

namespace xlayout::detail {

// Where an absolutely positioned child with no insets on an axis sits: the
// top left of its border box in its parent's border box, as if it were in
// flow, given its position among the parent's children, its size and its
// margins (auto ones as 0).
using StaticPosition = xstd::FunctionRef<geometry::Point<float>(std::size_t position, geometry::Size<float> size,
                                                                 const geometry::Edges<float>& margin)>;

// The inside of a node as percentages in it see it: a size that came from
// the content is not definite.
inline geometry::Size<std::optional<float>> percentage_basis(geometry::Size<std::optional<float>> inner,
                                                             const LayoutInput& input) {
  if (input.indefinite.width) inner.width = std::nullopt;
  if (input.indefinite.height) inner.height = std::nullopt;
  return inner;
}

class Solver {
 public:
  // `version` is the tree's, for the ids handed to the measure callback;
  // `stamp` names this computation in the caches.
  Solver(std::span<Node> nodes, std::span<const Style> styles, std::uint32_t version, MeasureRef measure,
         std::uint32_t stamp)
      : nodes_(nodes), styles_(styles), version_(version), measure_(measure), stamp_(stamp) {}

  // Lays the subtree under `root` out in `available`, placing the root at its
  // margins, then rounds every layout in it.
  void layout_root(std::uint32_t root, geometry::Size<AvailableSpace> available);

 private:
  LayoutOutput compute(std::uint32_t index, const LayoutInput& input);
  LayoutOutput compute_uncached(std::uint32_t index, const LayoutInput& input);

  LayoutOutput leaf(std::uint32_t index, const Box& box, geometry::Size<std::optional<float>> known,
                    const LayoutInput& input);
  LayoutOutput block(std::uint32_t index, const Box& box, geometry::Size<std::optional<float>> known,
                     const LayoutInput& input);
  LayoutOutput flex(std::uint32_t index, const Box& box, geometry::Size<std::optional<float>> known,
                    const LayoutInput& input);
  LayoutOutput grid(std::uint32_t index, const Box& box, geometry::Size<std::optional<float>> known,
                    const LayoutInput& input);

  // `known` with the side its aspect ratio gives, if any; a box that is not a
  // scroll container is never smaller there than its content.
  geometry::Size<std::optional<float>> ratio_sized(std::uint32_t index, const Box& box,
                                                   geometry::Size<std::optional<float>> known, const LayoutInput& input);

  // Places the absolutely positioned children of a laid-out container; those
  // without insets on an axis sit at their static position there.
  void place_absolute_children(std::uint32_t index, const Box& box, geometry::Size<float> size,
                               StaticPosition static_position);
  // Zero layouts for a node and everything under it.
  void hide_subtree(std::uint32_t index);
  // Calls `visit(child, style)` for each child of `node` in its flow, in
  // order: neither undisplayed nor absolutely positioned. Laying out also
  // zeroes the undisplayed children's subtrees.
  template <typename Visit>
  void for_each_in_flow_child(const Node& node, RunMode mode, Visit&& visit) {
    for (const NodeId child_id : node.children) {
      const std::uint32_t child = child_id.index();
      const Style& style = style_of(child);
      if (style.display == Display::None) {
        if (mode == RunMode::PerformLayout) hide_subtree(child);
        continue;
      }
      if (style.position != Position::Absolute) visit(child, style);
    }
  }
  void round_subtree(std::uint32_t root);

  const Style& style_of(const Node& node) const { return styles_[node.style]; }
  const Style& style_of(std::uint32_t index) const { return style_of(nodes_[index]); }

  geometry::Size<float> measure(std::uint32_t index, const MeasureInput& input);
  void set_layout(std::uint32_t index, geometry::Point<float> location, geometry::Size<float> size) {
    nodes_[index].unrounded = {location, size};
  }

  std::span<Node> nodes_;
  std::span<const Style> styles_;
  std::uint32_t version_;
  MeasureRef measure_;
  std::uint32_t stamp_;
};

// Leading space and the space between neighbours when `free` is shared out
// between `count` boxes (flex items, lines, grid tracks) by `value`.
struct Spread {
  float lead = 0;
  float between = 0;
};
Spread spread(AlignContent value, float free, std::size_t count);

// The shift of a relatively positioned box by its insets: left wins over
// right, top over bottom.
geometry::Point<float> relative_offset(const Style& style, geometry::Size<std::optional<float>> containing);

}  // namespace xlayout::detail
