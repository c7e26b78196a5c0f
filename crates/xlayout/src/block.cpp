// Block layout: children stacked top to bottom, each as wide as the container
// less its margins unless it has a width of its own. Margins never collapse:
// the gap between two children is the sum of the margins between them.

#include <algorithm>
#include <vector>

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
    const Size<std::optional<float>> inner = percentage_basis(inner_size(known, box), input);
    for (const NodeId child : node.children) {
      const Style& style = style_of(child.index());
      if (!in_flow(style)) continue;
      const LayoutOutput answer =
          compute(child.index(), {.known = {},
                                  .parent_size = {std::nullopt, inner.height},
                                  .available = {input.available.width, shrink(input.available.height, vertical(inset))},
                                  .mode = RunMode::ComputeSize});
      content = std::max(content, answer.size.width + horizontal(or_zero(resolve_margins(style, std::nullopt))));
    }
    known.width = box.clamp_width(content + horizontal(inset));
    known = ratio_sized(index, box, known, input);
  }
  if (input.mode == RunMode::ComputeSize && known.height) return {{*known.width, *known.height}, std::nullopt};

  const Size<std::optional<float>> inner = inner_size(known, box);
  const Size<std::optional<float>> basis = percentage_basis(inner, input);
  const float inner_width = *inner.width;
  // Space below for children of an auto-height block: what the parent offered.
  const AvailableSpace height_space =
      inner.height ? AvailableSpace::definite(*inner.height) : shrink(input.available.height, vertical(inset));

  // Where an absolute child without insets would have started: below the
  // children before it (by position among the children; made when needed).
  std::vector<float> static_top;

  std::optional<float> first_baseline;
  float cursor = inset.top;
  for (std::size_t position = 0; position < node.children.size(); ++position) {
    const std::uint32_t child = node.children[position].index();
    const Style& style = style_of(child);
    if (style.display == Display::None) {
      if (input.mode == RunMode::PerformLayout) hide_subtree(child);
      continue;
    }
    if (style.position == Position::Absolute) {
      if (input.mode == RunMode::PerformLayout) {
        if (static_top.empty()) static_top.resize(node.children.size());
        static_top[position] = cursor;
      }
      continue;
    }

    const Box child_box = resolve_box(style, basis);
    const Margins margin = resolve_margins(style, inner_width);
    geometry::Edges<float> used_margin = or_zero(margin);
    // An auto width fills the container, unless the aspect ratio gives it
    // from a definite height; the child's ratio gives an auto height itself.
    Size<std::optional<float>> child_known = child_box.specified_size();
    if (!child_known.width) {
      if (child_box.aspect_ratio && child_known.height) child_known = child_box.with_ratio(child_known);
      else child_known.width = child_box.clamp_width(inner_width - horizontal(used_margin));
    }
    // Auto side margins take what the width leaves: both share it, which
    // centres the child.
    const float free = std::max(inner_width - *child_known.width - horizontal(used_margin), 0.0f);
    if (!margin.left && !margin.right) used_margin.left = free / 2;
    else if (!margin.left) used_margin.left = free;

    const LayoutOutput output =
        compute(child, {.known = child_known,
                        .parent_size = basis,
                        .available = {AvailableSpace::definite(*child_known.width),
                                      shrink(height_space, vertical(used_margin))},
                        .mode = input.mode});
    const float y = cursor + used_margin.top;
    if (input.mode == RunMode::PerformLayout) {
      const geometry::Point<float> shift = relative_offset(style, basis);
      set_layout(child, {inset.left + used_margin.left + shift.x, y + shift.y}, output.size);
    }
    if (!first_baseline && output.first_baseline) first_baseline = y + *output.first_baseline;
    cursor = y + output.size.height + used_margin.bottom;
  }

  const Size<float> size = {*known.width,
                            known.height ? *known.height : box.clamp_height(cursor + inset.bottom)};
  if (input.mode == RunMode::PerformLayout) {
    place_absolute_children(index, box, size,
                            [&](std::size_t position, Size<float>, const geometry::Edges<float>& margin) {
                              return geometry::Point<float>{inset.left + margin.left,
                                                            static_top[position] + margin.top};
                            });
  }
  return {size, first_baseline};
}

}  // namespace xlayout::detail
