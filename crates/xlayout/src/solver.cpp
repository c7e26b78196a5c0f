#include "solver.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace xlayout::detail {

using geometry::Point;
using geometry::Size;

geometry::Point<float> relative_offset(const Style& style, Size<std::optional<float>> containing) {
  if (style.position != Position::Relative) return {};
  Point<float> offset;
  if (const auto left = resolve_inset(style.inset.left, containing.width)) offset.x = *left;
  else if (const auto right = resolve_inset(style.inset.right, containing.width)) offset.x = -*right;
  if (const auto top = resolve_inset(style.inset.top, containing.height)) offset.y = *top;
  else if (const auto bottom = resolve_inset(style.inset.bottom, containing.height)) offset.y = -*bottom;
  return offset;
}

void Solver::layout_root(std::uint32_t root, Size<AvailableSpace> available) {
  const Style& style = style_of(root);
  if (style.display == Display::None) {
    hide_subtree(root);
    return;
  }
  Size<std::optional<float>> space = {definite(available.width), definite(available.height)};
  // A root asked for its min- or max-content width is sized first and then
  // laid out at that width, so that percentages inside it resolve.
  if (!space.width) {
    const Box box = resolve_box(style, space);
    const geometry::Edges<float> margin = or_zero(resolve_margins(style, std::nullopt));
    const LayoutOutput intrinsic =
        compute(root, {.known = box.specified_size(),
                       .parent_size = space,
                       .available = {available.width, shrink(available.height, vertical(margin))},
                       .mode = RunMode::ComputeSize});
    space.width = intrinsic.size.width + horizontal(margin);
    available.width = AvailableSpace::definite(*space.width);
  }
  const Box box = resolve_box(style, space);
  const geometry::Edges<float> margin = or_zero(resolve_margins(style, space.width));

  // The root is a block in the space offered: an auto width fills it.
  Size<std::optional<float>> known = box.specified_size();
  if (!known.width) known.width = box.clamp_width(*space.width - horizontal(margin));

  const LayoutOutput output = compute(root, {.known = known,
                                             .parent_size = space,
                                             .available = {shrink(available.width, horizontal(margin)),
                                                           shrink(available.height, vertical(margin))},
                                             .mode = RunMode::PerformLayout});
  set_layout(root, {margin.left, margin.top}, output.size);
  round_subtree(root);
}

LayoutOutput Solver::compute(std::uint32_t index, const LayoutInput& input) {
  Node& node = nodes_[index];
  if (style_of(node).display == Display::None) {
    if (input.mode == RunMode::PerformLayout) hide_subtree(index);
    return {};
  }
  // Questions that differ only in what cannot change the answer are made
  // equal, so the cache sees them as one: the space on an axis whose size is
  // known, and the containing block of a node without percentages. A height
  // has no min-content size of its own: content needs the same height either
  // way, so that question is asked as max-content.
  LayoutInput question = input;
  if (question.available.height.kind == AvailableSpace::Kind::MinContent)
    question.available.height = AvailableSpace::max_content();
  if (question.known.width) question.available.width = AvailableSpace::definite(*question.known.width);
  if (question.known.height) question.available.height = AvailableSpace::definite(*question.known.height);
  if (!node.percentages) question.parent_size = {};
  if (node.children.empty()) question.indefinite = {false, false};
  // Sizing by the content alone changes nothing for a node whose style does
  // not size it on that axis.
  if (!style_of(node).aspect_ratio) {
    const auto unsized = [](const Dimension& size, const Dimension& min, const Dimension& max) {
      const auto is_auto = [](const Dimension& value) { return value.kind == Dimension::Kind::Auto; };
      return is_auto(size) && is_auto(min) && is_auto(max);
    };
    const Style& style = style_of(node);
    if (unsized(style.size.width, style.min_size.width, style.max_size.width)) question.content_only.width = false;
    if (unsized(style.size.height, style.min_size.height, style.max_size.height)) question.content_only.height = false;
  }

  const bool cacheable = question.mode == RunMode::ComputeSize && !node.children.empty();
  if (cacheable)
    if (const LayoutOutput* cached = node.sizes().find(stamp_, question)) return *cached;
  const LayoutOutput output = compute_uncached(index, question);
  // The node may have been asked other questions meanwhile; `node` still
  // names the same slot.
  if (cacheable) node.sizes().store(stamp_, question, output);
  return output;
}

LayoutOutput Solver::compute_uncached(std::uint32_t index, const LayoutInput& input) {
  const Node& node = nodes_[index];
  const Box box = resolve_box(style_of(node), input.parent_size).content_sized(input.content_only);

  Size<std::optional<float>> known = input.known;
  const Size<std::optional<float>> specified = box.specified_size();
  if (!known.width) known.width = specified.width;
  if (!known.height) known.height = specified.height;
  if (box.aspect_ratio && !known.width && !known.height) {
    // With both sides auto, the content gives the width and the ratio the
    // height.
    LayoutInput width_only = input;
    width_only.known = known;
    width_only.mode = RunMode::ComputeSize;
    width_only.content_only.height = true;
    known.width = compute(index, width_only).size.width;
  }
  known = ratio_sized(index, box, known, input);

  if (node.children.empty()) return leaf(index, box, known, input);

  // A container offered a definite width it need not fill takes its
  // fit-content width: its max-content width, but no more than the space
  // offered unless its min-content width needs more.
  if (!known.width && input.available.width.kind == AvailableSpace::Kind::Definite) {
    LayoutInput intrinsic = input;
    intrinsic.known = known;
    intrinsic.mode = RunMode::ComputeSize;
    intrinsic.available.width = AvailableSpace::min_content();
    const float min_content = compute(index, intrinsic).size.width;
    intrinsic.available.width = AvailableSpace::max_content();
    const float max_content = compute(index, intrinsic).size.width;
    known.width = box.clamp_width(std::max(min_content, std::min(max_content, input.available.width.value)));
    known = ratio_sized(index, box, known, input);
  }

  switch (style_of(node).display) {
    case Display::Flex:
      return flex(index, box, known, input);
    case Display::Grid:
      return grid(index, box, known, input);
    case Display::Block:
    case Display::None:
      break;
  }
  return block(index, box, known, input);
}

Size<std::optional<float>> Solver::ratio_sized(std::uint32_t index, const Box& box, Size<std::optional<float>> known,
                                               const LayoutInput& input) {
  if (!box.aspect_ratio || known.width.has_value() == known.height.has_value()) return known;
  const bool height_from_ratio = known.width.has_value();
  known = box.with_ratio(known);
  // The automatic minimum on the axis the ratio sizes is the content's size
  // there, unless the box may hide what overflows.
  const Style& style = style_of(index);
  const Dimension& minimum = height_from_ratio ? style.min_size.height : style.min_size.width;
  if (!keeps_content_minimum(style.overflow.x) || !keeps_content_minimum(style.overflow.y) ||
      minimum.kind != Dimension::Kind::Auto)
    return known;
  LayoutInput content = input;
  content.known = known;
  content.mode = RunMode::ComputeSize;
  if (height_from_ratio) {
    content.known.height.reset();
    content.content_only.height = true;
  } else {
    content.known.width.reset();
    content.content_only.width = true;
    content.available.width = AvailableSpace::min_content();
  }
  const Size<float> needed = compute(index, content).size;
  if (height_from_ratio)
    known.height = std::max(*known.height, box.max.height ? std::min(needed.height, *box.max.height) : needed.height);
  else
    known.width = std::max(*known.width, box.max.width ? std::min(needed.width, *box.max.width) : needed.width);
  return known;
}

LayoutOutput Solver::leaf(std::uint32_t index, const Box& box, Size<std::optional<float>> known,
                          const LayoutInput& input) {
  const Size<float> edges = box.edges();
  if (known.width && known.height) return {{*known.width, *known.height}, std::nullopt};

  Size<float> content;
  if (nodes_[index].measured) {
    // The content box's share of the space: what is left inside the padding,
    // border and gutter, and no more than the maximum size allows.
    const auto room = [](AvailableSpace space, float edges, std::optional<float> max) {
      if (space.kind != AvailableSpace::Kind::Definite) return space;
      const float limit = max ? std::min(space.value, *max) : space.value;
      return AvailableSpace::definite(std::max(limit - edges, 0.0f));
    };
    const auto content_of = [](std::optional<float> side, float edges) -> std::optional<float> {
      if (!side) return std::nullopt;
      return std::max(*side - edges, 0.0f);
    };
    MeasureInput question{.known_dimensions = {content_of(known.width, edges.width),
                                               content_of(known.height, edges.height)},
                          .available_space = {room(input.available.width, edges.width, box.max.width),
                                              room(input.available.height, edges.height, box.max.height)}};
    if (question.known_dimensions.width)
      question.available_space.width = AvailableSpace::definite(*question.known_dimensions.width);
    if (question.known_dimensions.height)
      question.available_space.height = AvailableSpace::definite(*question.known_dimensions.height);
    content = measure(index, question);
  }
  Size<std::optional<float>> size = known;
  if (!size.width) size.width = box.clamp_width(content.width + edges.width);
  if (!size.height) size.height = box.clamp_height(content.height + edges.height);
  return {{*size.width, *size.height}, std::nullopt};
}

geometry::Size<float> Solver::measure(std::uint32_t index, const MeasureInput& input) {
  Node& node = nodes_[index];
  if (const Size<float>* cached = node.measures().find(stamp_, input)) return *cached;
  const Size<float> answer = measure_(NodeId::from_parts(index, version_), input);
  const Size<float> sane = {sane_size(answer.width), sane_size(answer.height)};
  node.measures().store(stamp_, input, sane);
  return sane;
}

void Solver::place_absolute_children(std::uint32_t index, const Box& box, Size<float> size,
                                     StaticPosition static_position) {
  const Node& parent = nodes_[index];
  // The containing block is the padding box: inside the border and the
  // scroll-bar gutter.
  const Point<float> origin = {box.border.left, box.border.top};
  const Size<float> area = {std::max(size.width - horizontal(box.border) - box.gutter.width, 0.0f),
                            std::max(size.height - vertical(box.border) - box.gutter.height, 0.0f)};
  const Size<std::optional<float>> containing = {area.width, area.height};

  for (std::size_t position = 0; position < parent.children.size(); ++position) {
    const std::uint32_t child = parent.children[position].index();
    const Style& style = style_of(child);
    if (style.position != Position::Absolute || style.display == Display::None) continue;

    const Box child_box = resolve_box(style, containing);
    const Margins margin = resolve_margins(style, containing.width);
    const geometry::Edges<float> fixed_margin = or_zero(margin);
    const std::optional<float> left = resolve_inset(style.inset.left, containing.width);
    const std::optional<float> right = resolve_inset(style.inset.right, containing.width);
    const std::optional<float> top = resolve_inset(style.inset.top, containing.height);
    const std::optional<float> bottom = resolve_inset(style.inset.bottom, containing.height);

    // An auto size between two insets is stretched to fill what they leave,
    // aspect ratio or not, as stretch alignment beats a ratio in flex and
    // grid; the ratio sizes a side that is still auto from the final other
    // one.
    Size<std::optional<float>> known = child_box.specified_size();
    if (!known.width && left && right)
      known.width = child_box.clamp_width(area.width - *left - *right - horizontal(fixed_margin));
    if (!known.height && top && bottom)
      known.height = child_box.clamp_height(area.height - *top - *bottom - vertical(fixed_margin));

    const Size<AvailableSpace> available = {
        AvailableSpace::definite(std::max(area.width - left.value_or(0) - right.value_or(0) - horizontal(fixed_margin), 0.0f)),
        AvailableSpace::definite(std::max(area.height - top.value_or(0) - bottom.value_or(0) - vertical(fixed_margin), 0.0f))};
    const LayoutOutput output =
        compute(child, {.known = known, .parent_size = containing, .available = available, .mode = RunMode::PerformLayout});

    // Auto margins between two insets share what is left over; one inset
    // places the box from its side.
    const auto place = [](std::optional<float> start, std::optional<float> end, std::optional<float> margin_start,
                          std::optional<float> margin_end, float origin, float area, float size) -> std::optional<float> {
      if (start && end) {
        const float free = area - *start - *end - size - margin_start.value_or(0) - margin_end.value_or(0);
        float lead = margin_start.value_or(0);
        if (!margin_start && !margin_end) lead = std::max(free, 0.0f) / 2;
        else if (!margin_start) lead = std::max(free, 0.0f);
        return origin + *start + lead;
      }
      if (start) return origin + *start + margin_start.value_or(0);
      if (end) return origin + area - *end - margin_end.value_or(0) - size;
      return std::nullopt;
    };
    const std::optional<float> x = place(left, right, margin.left, margin.right, origin.x, area.width, output.size.width);
    const std::optional<float> y = place(top, bottom, margin.top, margin.bottom, origin.y, area.height, output.size.height);
    Point<float> location = {x.value_or(0), y.value_or(0)};
    if (!x || !y) {
      const Point<float> at = static_position(position, output.size, fixed_margin);
      if (!x) location.x = at.x;
      if (!y) location.y = at.y;
    }
    set_layout(child, location, output.size);
  }
}

void Solver::hide_subtree(std::uint32_t index) {
  std::vector<std::uint32_t> pending = {index};
  while (!pending.empty()) {
    const std::uint32_t next = pending.back();
    pending.pop_back();
    nodes_[next].unrounded = {};
    for (const NodeId child : nodes_[next].children) pending.push_back(child.index());
  }
}

void Solver::round_subtree(std::uint32_t root) {
  // Each edge is rounded where it lies on the whole axis, so a child at 0.3
  // inside a parent at 0.4 lands on 1, and two boxes that touch before
  // rounding touch after it.
  struct Pending {
    std::uint32_t index;
    Point<float> parent_origin;  // absolute, unrounded
  };
  std::vector<Pending> pending = {{root, {}}};
  while (!pending.empty()) {
    const Pending next = pending.back();
    pending.pop_back();
    Node& node = nodes_[next.index];
    const Layout& exact = node.unrounded;
    const Point<float> origin = {next.parent_origin.x + exact.location.x, next.parent_origin.y + exact.location.y};
    node.rounded = {
        {std::round(origin.x) - std::round(next.parent_origin.x), std::round(origin.y) - std::round(next.parent_origin.y)},
        {std::round(origin.x + exact.size.width) - std::round(origin.x),
         std::round(origin.y + exact.size.height) - std::round(origin.y)}};
    for (const NodeId child : node.children) pending.push_back({child.index(), origin});
  }
}

}  // namespace xlayout::detail
