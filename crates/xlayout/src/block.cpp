// Block layout: children stacked top to bottom, each as wide as the container
// less its margins unless it has a width of its own. Margins never collapse:
// the gap between two children is the sum of the margins between them.

#include <algorithm>

#include "solver.h"

namespace xlayout::detail {

using geometry::Size;

LayoutOutput Solver::block(std::uint32_t index, const Box& box, Size<std::optional<float>> known,
                           const LayoutInput& input) {
  const Node& node = nodes_[index];
  const geometry::Edges<float>& inset = box.content_inset;
  const auto in_flow = [&](const Style& style) {
    return style.display != Display::None && style.position != Position::Absolute;
  };

  // Width under a min- or max-content question: the widest child's answer.
  if (!known.width) {
    float content = 0.0f;
    const Size<std::optional<float>> inner = inner_size(known, box);
    for (const NodeId child : node.children) {
      const Style& style = nodes_[child.index()].style;
      if (!in_flow(style)) continue;
      const LayoutOutput answer =
          compute(child.index(), {.known = {},
                                  .parent_size = {std::nullopt, inner.height},
                                  .available = {input.available.width, shrink(input.available.height, vertical(inset))},
                                  .mode = RunMode::ComputeSize});
      content = std::max(content, answer.size.width + horizontal(or_zero(resolve_margins(style, std::nullopt))));
    }
    known.width = box.clamp_width(content + horizontal(inset));
    known = box.with_ratio(known);
  }
  if (input.mode == RunMode::ComputeSize && known.height) return {{*known.width, *known.height}, std::nullopt};

  const Size<std::optional<float>> inner = inner_size(known, box);
  const float inner_width = *inner.width;
  // Space below for children of an auto-height block: what the parent offered.
  const AvailableSpace height_space =
      inner.height ? AvailableSpace::definite(*inner.height) : shrink(input.available.height, vertical(inset));

  std::optional<float> first_baseline;
  float cursor = inset.top;
  for (const NodeId child_id : node.children) {
    const std::uint32_t child = child_id.index();
    const Style& style = nodes_[child].style;
    if (style.display == Display::None) {
      if (input.mode == RunMode::PerformLayout) hide_subtree(child);
      continue;
    }
    if (style.position == Position::Absolute) continue;

    const Box child_box = resolve_box(style, inner);
    const Margins margin = resolve_margins(style, inner_width);
    geometry::Edges<float> used_margin = or_zero(margin);
    Size<std::optional<float>> child_known = child_box.styled_size();
    if (!child_known.width) {
      child_known.width = child_box.clamp_width(inner_width - horizontal(used_margin));
      child_known = child_box.with_ratio(child_known);
    }
    // Auto side margins take what the width leaves: both share it, which
    // centres the child.
    const float free = std::max(inner_width - *child_known.width - horizontal(used_margin), 0.0f);
    if (!margin.left && !margin.right) used_margin.left = free / 2;
    else if (!margin.left) used_margin.left = free;

    const LayoutOutput output =
        compute(child, {.known = child_known,
                        .parent_size = inner,
                        .available = {AvailableSpace::definite(*child_known.width),
                                      shrink(height_space, vertical(used_margin))},
                        .mode = input.mode});
    const float y = cursor + used_margin.top;
    if (input.mode == RunMode::PerformLayout) {
      const geometry::Point<float> shift = relative_offset(style, inner);
      set_layout(child, {inset.left + used_margin.left + shift.x, y + shift.y}, output.size);
    }
    if (!first_baseline && output.first_baseline) first_baseline = y + *output.first_baseline;
    cursor = y + output.size.height + used_margin.bottom;
  }

  const Size<float> size = {*known.width,
                            known.height ? *known.height : box.clamp_height(cursor + inset.bottom)};
  if (input.mode == RunMode::PerformLayout) place_absolute_children(index, box, size);
  return {size, first_baseline};
}

}  // namespace xlayout::detail
