// Flex layout, in the order of the flexible box algorithm: item bases and
// hypothetical sizes, lines, flexible lengths, cross sizes, then alignment on
// both axes. Work happens in flow-relative terms (main and cross, measured
// from the flex start) and turns physical only when boxes are placed, so the
// reverse directions and wrap-reverse are one mirror each.

#include <algorithm>
#include <cmath>
#include <vector>

#include "solver.h"

namespace xlayout::detail {

using geometry::Edges;
using geometry::Point;
using geometry::Size;

namespace {

// Reads and writes one axis of physical records.
struct Axes {
  bool row;  // main axis horizontal

  template <typename S>
  auto& main(S& size) const {
    return row ? size.width : size.height;
  }
  template <typename S>
  auto& cross(S& size) const {
    return row ? size.height : size.width;
  }
  // The physical start and end of each axis: left/right and top/bottom.
  template <typename E>
  auto& main_start(E& edges) const {
    return row ? edges.left : edges.top;
  }
  template <typename E>
  auto& main_end(E& edges) const {
    return row ? edges.right : edges.bottom;
  }
  template <typename E>
  auto& cross_start(E& edges) const {
    return row ? edges.top : edges.left;
  }
  template <typename E>
  auto& cross_end(E& edges) const {
    return row ? edges.bottom : edges.right;
  }
  float main_sum(const Edges<float>& edges) const { return row ? horizontal(edges) : vertical(edges); }
  float cross_sum(const Edges<float>& edges) const { return row ? vertical(edges) : horizontal(edges); }

  template <typename T>
  Size<T> physical(T main, T cross) const {
    return row ? Size<T>{main, cross} : Size<T>{cross, main};
  }
};

struct Item {
  std::uint32_t node = 0;
  Box box;
  Margins margin;            // auto sides unset
  Edges<float> used_margin;  // auto sides resolved
  Size<std::optional<float>> specified;  // the style's sizes, clamped, without the ratio
  bool cross_auto = true;                // the style's cross size is auto
  AlignItems align = AlignItems::Stretch;
  float grow = 0;
  float shrink = 0;

  float basis = 0;  // flex base size, border box
  float min_main = 0;
  float max_main = kInfinity;
  float hypothetical_main = 0;
  float target_main = 0;
  bool frozen = false;
  float violation = 0;

  float hypothetical_cross = 0;
  float cross = 0;  // used
  std::optional<float> baseline;
  float main_offset = 0;   // of the outer box from the line's flex start
  float cross_offset = 0;  // of the outer box from the line's cross start
};

struct Line {
  std::size_t begin;
  std::size_t end;
  float cross = 0;
  float above_baseline = 0;  // largest distance from an outer cross start to a baseline
  float offset = 0;          // from the content box's cross start
};

// Start and End name the box's own sides; where the flow runs backwards they
// are the flow's end and start.
AlignContent flow_relative(AlignContent value, bool reversed) {
  if (value == AlignContent::Start) return reversed ? AlignContent::FlexEnd : AlignContent::FlexStart;
  if (value == AlignContent::End) return reversed ? AlignContent::FlexStart : AlignContent::FlexEnd;
  return value;
}

AlignItems flow_relative(AlignItems value, bool reversed) {
  if (value == AlignItems::Start) return reversed ? AlignItems::FlexEnd : AlignItems::FlexStart;
  if (value == AlignItems::End) return reversed ? AlignItems::FlexStart : AlignItems::FlexEnd;
  return value;
}

// How strongly an item shrinks: its shrink factor times its inner base size,
// the basis less its padding and border. A scroll bar's gutter counts as part
// of the inner size.
float scaled_shrink_factor(const Item& item, const Axes& axes) {
  const Size<float> floor = item.box.floor();
  return item.shrink * std::max(item.basis - axes.main(floor), 0.0f);
}

// Resolves the main sizes of one line's items: grow or shrink them into
// `inner_main`, freezing those that hit their minimum or maximum, until every
// item is frozen.
void resolve_flexible_lengths(std::span<Item> line, const Axes& axes, float inner_main, float gaps) {
  float hypothetical_sum = gaps;
  for (const Item& item : line) hypothetical_sum += item.hypothetical_main + axes.main_sum(item.used_margin);
  const bool growing = hypothetical_sum < inner_main;

  for (Item& item : line) {
    item.target_main = item.hypothetical_main;
    const float factor = growing ? item.grow : item.shrink;
    item.frozen = factor == 0 || (growing && item.basis > item.hypothetical_main) ||
                  (!growing && item.basis < item.hypothetical_main);
  }
  const auto free_space = [&] {
    float used = gaps;
    for (const Item& item : line)
      used += (item.frozen ? item.target_main : item.basis) + axes.main_sum(item.used_margin);
    return inner_main - used;
  };
  const float initial_free = free_space();

  // Each round freezes at least one item; the bound only guards against
  // arithmetic that never settles.
  for (std::size_t round = 0; round <= line.size(); ++round) {
    float factors = 0;
    float scaled_shrink = 0;
    bool any_unfrozen = false;
    for (const Item& item : line) {
      if (item.frozen) continue;
      any_unfrozen = true;
      factors += growing ? item.grow : item.shrink;
      scaled_shrink += scaled_shrink_factor(item, axes);
    }
    if (!any_unfrozen) return;

    float remaining = free_space();
    if (factors < 1) {
      const float limited = initial_free * factors;
      if (std::abs(limited) < std::abs(remaining)) remaining = limited;
    }
    for (Item& item : line) {
      if (item.frozen) continue;
      if (growing) {
        item.target_main = item.basis + (factors > 0 ? remaining * item.grow / factors : 0);
      } else {
        const float scaled = scaled_shrink_factor(item, axes);
        item.target_main = item.basis - (scaled_shrink > 0 ? std::abs(remaining) * scaled / scaled_shrink : 0);
      }
    }

    float total_violation = 0;
    for (Item& item : line) {
      if (item.frozen) continue;
      const float clamped = std::max(clamp(item.target_main, item.min_main, item.max_main), 0.0f);
      item.violation = clamped - item.target_main;
      item.target_main = clamped;
      total_violation += item.violation;
    }
    for (Item& item : line) {
      if (item.frozen) continue;
      if (total_violation == 0 || (total_violation > 0 && item.violation > 0) ||
          (total_violation < 0 && item.violation < 0))
        item.frozen = true;
    }
  }
  for (Item& item : line) item.frozen = true;
}

}  // namespace

Spread spread(AlignContent value, float free, std::size_t count) {
  const float n = static_cast<float>(count);
  switch (value) {
    case AlignContent::Start:
    case AlignContent::FlexStart:
    case AlignContent::Stretch:
      return {};
    case AlignContent::End:
    case AlignContent::FlexEnd:
      return {free, 0};
    case AlignContent::Center:
      return {free / 2, 0};
    case AlignContent::SpaceBetween:
      if (free <= 0 || count < 2) return {};
      return {0, free / (n - 1)};
    case AlignContent::SpaceAround:
      if (free <= 0) return {free / 2, 0};
      return {free / n / 2, free / n};
    case AlignContent::SpaceEvenly:
      if (free <= 0) return {free / 2, 0};
      return {free / (n + 1), free / (n + 1)};
  }
  return {};
}

LayoutOutput Solver::flex(std::uint32_t index, const Box& box, Size<std::optional<float>> known,
                          const LayoutInput& input) {
  const Node& node = nodes_[index];
  const Style& style = style_of(node);
  const Axes axes{style.flex_direction == FlexDirection::Row || style.flex_direction == FlexDirection::RowReverse};
  const bool main_reversed =
      style.flex_direction == FlexDirection::RowReverse || style.flex_direction == FlexDirection::ColumnReverse;
  const bool wraps = style.flex_wrap != FlexWrap::NoWrap;
  const bool cross_reversed = style.flex_wrap == FlexWrap::WrapReverse;
  const Edges<float>& inset = box.content_inset;
  const Size<float> edges = box.edges();

  const Size<std::optional<float>> inner = inner_size(known, box);
  const Size<std::optional<float>> basis_of_percentages = percentage_basis(inner, input);
  const std::optional<float> inner_main = axes.main(inner);
  const std::optional<float> inner_cross = axes.cross(inner);
  // Space on each axis for the items' content: the inner size when known,
  // else what the container was offered, or the intrinsic question.
  const AvailableSpace main_space = inner_main ? AvailableSpace::definite(*inner_main)
                                               : shrink(axes.main(input.available), axes.main(edges));
  const AvailableSpace cross_space = inner_cross ? AvailableSpace::definite(*inner_cross)
                                                 : shrink(axes.cross(input.available), axes.cross(edges));
  const float main_gap = resolve(axes.main(style.gap), axes.main(basis_of_percentages));
  const float cross_gap = resolve(axes.cross(style.gap), axes.cross(basis_of_percentages));
  const AlignItems default_align = style.align_items.value_or(AlignItems::Stretch);

  std::vector<Item> items;
  items.reserve(node.children.size());
  for_each_in_flow_child(node, input.mode, [&](std::uint32_t child, const Style& child_style) {
    Item item;
    item.node = child;
    item.box = resolve_box(child_style, basis_of_percentages);
    item.margin = resolve_margins(child_style, basis_of_percentages.width);
    item.used_margin = or_zero(item.margin);
    item.align = child_style.align_self.value_or(default_align);
    item.grow = sane_factor(child_style.flex_grow);
    item.shrink = sane_factor(child_style.flex_shrink);
    item.specified = item.box.specified_size();
    item.cross_auto = axes.cross(child_style.size).kind == Dimension::Kind::Auto;
    // Baselines line items up along a row; in a column they start.
    if (item.align == AlignItems::Baseline && !axes.row) item.align = AlignItems::FlexStart;
    items.push_back(item);
  });

  const auto cross_margins_auto = [&](const Item& item) {
    return !axes.cross_start(item.margin) || !axes.cross_end(item.margin);
  };
  // Only an auto cross size stretches: a percentage that does not resolve
  // acts as auto for sizing, not for stretching.
  const auto stretches = [&](const Item& item) {
    return item.align == AlignItems::Stretch && item.cross_auto && !cross_margins_auto(item);
  };
  const auto clamp_cross = [&](const Item& item, float value) {
    return axes.row ? item.box.clamp_height(value) : item.box.clamp_width(value);
  };
  // The cross size an item is known to have before lines exist: its own, or
  // the container's when it stretches in a single line of known cross size.
  // Lines of a wrapping container are sized by their items first.
  const auto known_cross = [&](const Item& item) -> std::optional<float> {
    if (const auto own = axes.cross(item.specified)) return own;
    if (!wraps && inner_cross && stretches(item))
      return clamp_cross(item, *inner_cross - axes.cross_sum(item.used_margin));
    return std::nullopt;
  };
  // The item's main size when its content decides, under `question`; with
  // `content_only`, its own main size, minimum, maximum and ratio are left out.
  const auto content_main = [&](const Item& item, AvailableSpace question, bool content_only) {
    const LayoutOutput answer =
        compute(item.node, {.known = axes.physical<std::optional<float>>(std::nullopt, known_cross(item)),
                            .parent_size = basis_of_percentages,
                            .available = axes.physical(question, shrink(cross_space, axes.cross_sum(item.used_margin))),
                            .mode = RunMode::ComputeSize,
                            .content_only = axes.physical(content_only, false)});
    return axes.main(answer.size);
  };
  const auto main_from_cross = [&](const Item& item, float cross) {
    return axes.row ? cross * *item.box.aspect_ratio : cross / *item.box.aspect_ratio;
  };
  // The automatic minimum main size of an item that shows what overflows
  // it: its min-content size, or its own size when that is smaller, within
  // its maximum. With an aspect ratio, a cross size that stretching makes
  // definite gives that min-content size through the ratio (and the content
  // may still ask for more), and the cross minimum and maximum clamp it
  // through the ratio. Those are border-box sizes, so none is less than the
  // padding and border.
  const auto automatic_minimum = [&](const Item& item) {
    float content = content_main(item, AvailableSpace::min_content(), true);
    if (item.box.aspect_ratio) {
      if (!axes.cross(item.specified))
        if (const auto stretched = known_cross(item)) content = std::max(content, main_from_cross(item, *stretched));
      if (const auto min = axes.cross(item.box.min))
        content = std::max(content, main_from_cross(item, clamp_cross(item, *min)));
      if (const auto max = axes.cross(item.box.max))
        content = std::min(content, main_from_cross(item, clamp_cross(item, *max)));
    }
    if (const auto own = axes.main(item.specified)) content = std::min(content, *own);
    else if (const auto cross = axes.cross(item.specified); cross && item.box.aspect_ratio)
      content = std::min(content, main_from_cross(item, *cross));
    return std::min(content, item.max_main);
  };

  // Flex base sizes and hypothetical main sizes. A content basis is the
  // item's max-content size, whatever the container is asked; the base size
  // is not clamped, only the hypothetical size is.
  for (Item& item : items) {
    const Style& child_style = style_of(item.node);
    std::optional<float> basis = resolve(child_style.flex_basis, axes.main(basis_of_percentages));
    // A percentage of an indefinite main size acts as content: the item's own
    // main size does not count. While a row's width is found from its items,
    // though, it acts as auto: the row is as wide as the items' own widths
    // ask, and once laid out at that width the percentage resolves.
    const bool unresolved_percentage = child_style.flex_basis.kind == Dimension::Kind::Percent && !basis;
    const bool width_from_items = axes.row && !inner_main;
    const bool content_basis = unresolved_percentage && !width_from_items;
    if (!basis && !content_basis) basis = axes.main(item.box.size);
    if (!basis && item.box.aspect_ratio) {
      if (const auto cross = known_cross(item)) basis = main_from_cross(item, *cross);
    }
    if (!basis) basis = content_main(item, AvailableSpace::max_content(), true);
    Size<float> floor_of_item = item.box.floor();
    const float floor = axes.main(floor_of_item);
    item.basis = std::max(*basis, floor);

    item.max_main = axes.main(item.box.max).value_or(kInfinity);
    if (const auto min = axes.main(item.box.min)) item.min_main = *min;
    else if (keeps_content_minimum(axes.row ? child_style.overflow.x : child_style.overflow.y))
      item.min_main = automatic_minimum(item);
    item.min_main = std::max(item.min_main, floor);
    item.hypothetical_main = clamp(item.basis, item.min_main, item.max_main);
  }

  // Lines: as many items as fit the inner main size (or the maximum, or none
  // under a min-content question), at least one per line. A column of auto
  // height is one line.
  std::vector<Line> lines;
  {
    float limit = kInfinity;
    if (inner_main) limit = *inner_main;
    else if (const auto max = axes.main(box.max)) limit = std::max(*max - axes.main(edges), 0.0f);
    else if (main_space.kind == AvailableSpace::Kind::MinContent) limit = 0;
    std::size_t begin = 0;
    float used = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const float outer = items[i].hypothetical_main + axes.main_sum(items[i].used_margin);
      if (wraps && i > begin && used + main_gap + outer > limit) {
        lines.push_back({begin, i});
        begin = i;
        used = 0;
      }
      used += (i > begin ? main_gap : 0) + outer;
    }
    if (begin < items.size()) lines.push_back({begin, items.size()});
  }
  const auto line_items = [&](const Line& line) {
    return std::span<Item>(items.data() + line.begin, line.end - line.begin);
  };
  const auto gaps_between = [](float gap, std::size_t count) {
    return count > 1 ? gap * static_cast<float>(count - 1) : 0.0f;
  };
  const auto clamp_main_of_container = [&](float inner_length) {
    const float outer = inner_length + axes.main(edges);
    return std::max((axes.row ? box.clamp_width(outer) : box.clamp_height(outer)) - axes.main(edges), 0.0f);
  };
  const auto clamp_cross_of_container = [&](float inner_length) {
    const float outer = inner_length + axes.cross(edges);
    return std::max((axes.row ? box.clamp_height(outer) : box.clamp_width(outer)) - axes.cross(edges), 0.0f);
  };

  // The container's inner main size: its own, or its longest line's. A
  // column is as tall as its items' hypothetical main sizes. A row's line is
  // as long as its items' contributions: what their content asks for under
  // the container's question, held to the basis on the sides the item cannot
  // flex towards, and clamped; when lines wrap, the min-content width of
  // each item is the larger of its content's and its own size.
  float used_inner_main;
  if (inner_main) {
    used_inner_main = *inner_main;
  } else {
    const bool wrapped_min_content = wraps && main_space.kind == AvailableSpace::Kind::MinContent;
    const AvailableSpace content_question =
        main_space.kind == AvailableSpace::Kind::MinContent ? main_space : AvailableSpace::max_content();
    float longest = 0;
    for (const Line& line : lines) {
      float length = gaps_between(main_gap, line.end - line.begin);
      for (Item& item : line_items(line)) {
        float contribution;
        if (!axes.row) {
          contribution = item.hypothetical_main;
        } else if (wrapped_min_content) {
          contribution = content_main(item, AvailableSpace::min_content(), true);
          if (const auto own = axes.main(item.specified)) contribution = std::max(contribution, *own);
          contribution = clamp(contribution, item.min_main, item.max_main);
        } else {
          contribution = content_main(item, content_question, false);
          if (item.grow == 0) contribution = std::min(contribution, item.basis);
          if (item.shrink == 0) contribution = std::max(contribution, item.basis);
          contribution = clamp(contribution, item.min_main, item.max_main);
        }
        length += contribution + axes.main_sum(item.used_margin);
      }
      longest = std::max(longest, length);
    }
    used_inner_main = clamp_main_of_container(longest);
  }

  for (const Line& line : lines)
    resolve_flexible_lengths(line_items(line), axes, used_inner_main, gaps_between(main_gap, line.end - line.begin));

  // Hypothetical cross sizes, with the baselines of the items that need one.
  // An aspect ratio transfers from the flexed main size.
  for (Item& item : items) {
    const std::optional<float> cross = known_cross(item);
    if (cross && item.align != AlignItems::Baseline) {
      item.hypothetical_cross = *cross;
      continue;
    }
    const LayoutOutput answer =
        compute(item.node, {.known = axes.physical<std::optional<float>>(item.target_main, cross),
                            .parent_size = basis_of_percentages,
                            .available = axes.physical(AvailableSpace::definite(item.target_main),
                                                       shrink(cross_space, axes.cross_sum(item.used_margin))),
                            .mode = RunMode::ComputeSize});
    item.hypothetical_cross = clamp_cross(item, axes.cross(answer.size));
    item.baseline = answer.first_baseline;
  }
  const auto baseline_of = [&](const Item& item, float cross) {
    // A box without a baseline of its own gets one at its bottom edge.
    return item.baseline.value_or(cross);
  };
  const auto aligns_baseline = [&](const Item& item) {
    return item.align == AlignItems::Baseline && !cross_margins_auto(item);
  };

  // Line cross sizes: a single line fills a container of known cross size;
  // otherwise each line is as tall as its tallest item, baselines aligned.
  for (Line& line : lines) {
    if (!wraps && inner_cross) {
      line.cross = *inner_cross;
    } else {
      float tallest = 0;
      float below_baseline = 0;
      for (Item& item : line_items(line)) {
        const float outer = item.hypothetical_cross + axes.cross_sum(item.used_margin);
        if (aligns_baseline(item)) {
          const float above = axes.cross_start(item.used_margin) + baseline_of(item, item.hypothetical_cross);
          line.above_baseline = std::max(line.above_baseline, above);
          below_baseline = std::max(below_baseline, outer - above);
        } else {
          tallest = std::max(tallest, outer);
        }
      }
      line.cross = std::max(tallest, line.above_baseline + below_baseline);
      if (!wraps) line.cross = clamp_cross_of_container(line.cross);
    }
    if (!wraps || inner_cross) {
      // Baselines of a line of known size still need their offset.
      for (Item& item : line_items(line)) {
        if (aligns_baseline(item))
          line.above_baseline = std::max(line.above_baseline, axes.cross_start(item.used_margin) +
                                                                  baseline_of(item, item.hypothetical_cross));
      }
    }
  }

  // The container's inner cross size, and lines stretched into it.
  float lines_cross = gaps_between(cross_gap, lines.size());
  for (const Line& line : lines) lines_cross += line.cross;
  const float used_inner_cross = inner_cross ? *inner_cross : clamp_cross_of_container(lines_cross);
  const AlignContent align_content =
      flow_relative(style.align_content.value_or(AlignContent::Stretch), cross_reversed);
  if (wraps && align_content == AlignContent::Stretch && used_inner_cross > lines_cross && !lines.empty()) {
    const float extra = (used_inner_cross - lines_cross) / static_cast<float>(lines.size());
    for (Line& line : lines) line.cross += extra;
    lines_cross = used_inner_cross;
  }

  // Used cross sizes, and each item's place within its line.
  for (const Line& line : lines) {
    for (Item& item : line_items(line)) {
      item.cross = item.hypothetical_cross;
      if (stretches(item)) item.cross = clamp_cross(item, line.cross - axes.cross_sum(item.used_margin));

      const float free = line.cross - item.cross - axes.cross_sum(item.used_margin);
      const bool start_auto = !axes.cross_start(item.margin);
      const bool end_auto = !axes.cross_end(item.margin);
      if (start_auto || end_auto) {
        // Auto margins take the free space before any alignment does.
        const float share = std::max(free, 0.0f) / static_cast<float>(start_auto + end_auto);
        if (start_auto) axes.cross_start(item.used_margin) = share;
        if (end_auto) axes.cross_end(item.used_margin) = share;
        item.cross_offset = 0;
        continue;
      }
      switch (flow_relative(item.align, cross_reversed)) {
        case AlignItems::FlexEnd:
          item.cross_offset = free;
          break;
        case AlignItems::Center:
          item.cross_offset = free / 2;
          break;
        case AlignItems::Baseline:
          item.cross_offset =
              line.above_baseline - axes.cross_start(item.used_margin) - baseline_of(item, item.hypothetical_cross);
          break;
        case AlignItems::Start:
        case AlignItems::End:
        case AlignItems::FlexStart:
        case AlignItems::Stretch:
          item.cross_offset = 0;
          break;
      }
    }
  }

  // Main-axis placement within each line: auto margins first, then
  // justify_content for what they leave.
  const AlignContent justify = flow_relative(style.justify_content.value_or(AlignContent::FlexStart), main_reversed);
  for (const Line& line : lines) {
    const std::span<Item> members = line_items(line);
    float free = used_inner_main - gaps_between(main_gap, members.size());
    std::size_t auto_margins = 0;
    for (const Item& item : members) {
      free -= item.target_main + axes.main_sum(item.used_margin);
      auto_margins += !axes.main_start(item.margin) + !axes.main_end(item.margin);
    }
    if (auto_margins > 0 && free > 0) {
      const float share = free / static_cast<float>(auto_margins);
      for (Item& item : members) {
        if (!axes.main_start(item.margin)) axes.main_start(item.used_margin) = share;
        if (!axes.main_end(item.margin)) axes.main_end(item.used_margin) = share;
      }
      free = 0;
    }
    const Spread place = spread(justify, free, members.size());
    float cursor = place.lead;
    for (Item& item : members) {
      item.main_offset = cursor;
      cursor += item.target_main + axes.main_sum(item.used_margin) + main_gap + place.between;
    }
  }

  // Line placement across the container.
  {
    const Spread place = spread(align_content, used_inner_cross - lines_cross, lines.size());
    float cursor = place.lead;
    for (Line& line : lines) {
      line.offset = cursor;
      cursor += line.cross + cross_gap + place.between;
    }
  }

  const Size<float> laid_out = axes.physical(used_inner_main + axes.main(edges), used_inner_cross + axes.cross(edges));
  const Size<float> size = {known.width.value_or(laid_out.width), known.height.value_or(laid_out.height)};

  // Physical places; the reversals mirror within the content box.
  std::optional<float> first_baseline;
  for (const Line& line : lines) {
    for (Item& item : line_items(line)) {
      const float outer_main = item.target_main + axes.main_sum(item.used_margin);
      const float outer_cross = item.cross + axes.cross_sum(item.used_margin);
      const float main_start = main_reversed ? used_inner_main - item.main_offset - outer_main : item.main_offset;
      const float line_start = cross_reversed ? used_inner_cross - line.offset - line.cross : line.offset;
      const float cross_start =
          line_start + (cross_reversed ? line.cross - item.cross_offset - outer_cross : item.cross_offset);
      const float main_position = axes.main_start(inset) + main_start + axes.main_start(item.used_margin);
      const float cross_position = axes.cross_start(inset) + cross_start + axes.cross_start(item.used_margin);
      Point<float> location = axes.row ? Point<float>{main_position, cross_position}
                                       : Point<float>{cross_position, main_position};
      const Size<float> item_size = axes.physical(item.target_main, item.cross);

      std::optional<float> baseline = item.baseline;
      if (input.mode == RunMode::PerformLayout) {
        // A height that only the content gave is no basis for percentages.
        const bool height_from_content =
            axes.row && !stretches(item) && !axes.cross(item.specified) && !item.box.aspect_ratio;
        const LayoutOutput output =
            compute(item.node, {.known = {item_size.width, item_size.height},
                                .parent_size = basis_of_percentages,
                                .available = {AvailableSpace::definite(item_size.width),
                                              AvailableSpace::definite(item_size.height)},
                                .mode = RunMode::PerformLayout,
                                .indefinite = {false, height_from_content}});
        const Point<float> shift = relative_offset(style_of(item.node), basis_of_percentages);
        location = {location.x + shift.x, location.y + shift.y};
        set_layout(item.node, location, item_size);
        baseline = output.first_baseline;
      }
      // The container's baseline is its first item's, or that item's bottom.
      if (!first_baseline && &line == &lines.front())
        first_baseline = location.y + baseline.value_or(item_size.height);
    }
  }

  if (input.mode == RunMode::PerformLayout) {
    // An absolute child without insets sits where it would as the container's
    // only item.
    place_absolute_children(
        index, box, size, [&](std::size_t position, Size<float> child_size, const Edges<float>& margin) {
          const Style& child_style = style_of(node.children[position].index());
          const float outer_main = axes.main(child_size) + axes.main_sum(margin);
          const float outer_cross = axes.cross(child_size) + axes.cross_sum(margin);
          float main_offset = spread(justify, used_inner_main - outer_main, 1).lead;
          if (main_reversed) main_offset = used_inner_main - main_offset - outer_main;
          const float cross_free = used_inner_cross - outer_cross;
          float cross_offset = 0;
          switch (flow_relative(child_style.align_self.value_or(default_align), cross_reversed)) {
            case AlignItems::FlexEnd:
              cross_offset = cross_free;
              break;
            case AlignItems::Center:
              cross_offset = cross_free / 2;
              break;
            case AlignItems::Start:
            case AlignItems::End:
            case AlignItems::FlexStart:
            case AlignItems::Baseline:
            case AlignItems::Stretch:
              break;
          }
          if (cross_reversed) cross_offset = used_inner_cross - cross_offset - outer_cross;
          const float main_position = axes.main_start(inset) + main_offset + axes.main_start(margin);
          const float cross_position = axes.cross_start(inset) + cross_offset + axes.cross_start(margin);
          return axes.row ? Point<float>{main_position, cross_position} : Point<float>{cross_position, main_position};
        });
  }
  return {size, first_baseline};
}

}  // namespace xlayout::detail
