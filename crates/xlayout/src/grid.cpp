// Grid layout, the subset the interface uses: explicit templates of repeated
// tracks, placement by line and span (negative lines count from the end),
// sparse row-major auto-placement with implicit auto tracks, gaps, track
// sizing with `fr` shares, items stretched in their areas unless sized,
// align_items/align_self in the block axis, and justify_content/align_content
// distributing the tracks. Named lines and areas, auto-fill and auto-fit,
// dense packing and subgrid are not supported.
//
// The work goes: place the items on a grid of cells, size the columns from
// the items' widths, size the rows from their heights at the column widths,
// then place each item in its area.

#include <algorithm>
#include <cmath>
#include <vector>

#include "solver.h"

namespace xlayout::detail {

using geometry::Point;
using geometry::Size;

namespace {

// An item's tracks on one axis: [start, start + span).
struct Span {
  std::size_t start = 0;
  std::size_t span = 1;
  std::size_t end() const { return start + span; }
};

// One axis of an item's placement before auto-placement: a definite start,
// or none, and the span.
struct AxisPlacement {
  std::optional<std::size_t> start;
  std::size_t span = 1;
};

// The 0-based index of grid line `line` (1 the first, -1 the last of the
// explicit grid); lines before the grid's start clamp to its first line.
std::optional<std::size_t> line_index(GridPlacement placement, std::size_t explicit_tracks) {
  if (placement.kind != GridPlacement::Kind::Line || placement.line == 0) return std::nullopt;
  const long line = placement.line;
  const long index = line > 0 ? line - 1 : static_cast<long>(explicit_tracks) + 1 + line;
  return static_cast<std::size_t>(std::max(index, 0L));
}

std::size_t span_count(GridPlacement placement) {
  return placement.kind == GridPlacement::Kind::Span ? std::max<std::size_t>(placement.span, 1) : 1;
}

AxisPlacement resolve_placement(const GridLine& line, std::size_t explicit_tracks) {
  const std::optional<std::size_t> start = line_index(line.start, explicit_tracks);
  const std::optional<std::size_t> end = line_index(line.end, explicit_tracks);
  if (start) {
    if (end) {
      // Lines given the wrong way round swap; equal lines span one track.
      if (*end == *start) return {start, 1};
      return {std::min(*start, *end), std::max(*start, *end) - std::min(*start, *end)};
    }
    return {start, span_count(line.end)};
  }
  if (end) {
    const std::size_t span = std::min(span_count(line.start), std::max<std::size_t>(*end, 1));
    return {*end >= span ? *end - span : 0, span};
  }
  return {std::nullopt, line.start.kind == GridPlacement::Kind::Span ? span_count(line.start) : span_count(line.end)};
}

// Which cells are taken, rows of columns; out of range is free.
class Occupancy {
 public:
  bool free(Span rows, Span columns) const {
    for (std::size_t row = rows.start; row < rows.end() && row < cells_.size(); ++row)
      for (std::size_t column = columns.start; column < columns.end() && column < cells_[row].size(); ++column)
        if (cells_[row][column]) return false;
    return true;
  }
  void take(Span rows, Span columns) {
    if (cells_.size() < rows.end()) cells_.resize(rows.end());
    for (std::size_t row = rows.start; row < rows.end(); ++row) {
      if (cells_[row].size() < columns.end()) cells_[row].resize(columns.end());
      for (std::size_t column = columns.start; column < columns.end(); ++column) cells_[row][column] = true;
    }
  }

 private:
  std::vector<std::vector<bool>> cells_;
};

struct GridItem {
  std::uint32_t node = 0;
  Box box;
  Margins margin;
  geometry::Edges<float> used_margin;
  AlignItems align = AlignItems::Stretch;
  Span rows;
  Span columns;
};

// One track while it is sized.
struct Track {
  TrackSizing sizing;
  float base = 0;
  float limit = kInfinity;
  float offset = 0;  // from the content box's start, after distribution

  bool flexible() const { return sizing.max.kind == MaxTrackSizing::Kind::Fraction; }
  float factor() const { return sane_factor(sizing.max.value); }
  bool auto_min() const { return sizing.min.kind == Dimension::Kind::Auto; }
  bool auto_max() const { return sizing.max.kind == MaxTrackSizing::Kind::Auto; }
};

std::vector<Track> explicit_tracks(const GridTemplate& grid_template) {
  std::vector<Track> tracks;
  for (const TrackRepetition& repetition : grid_template)
    for (std::uint16_t copy = 0; copy < repetition.count; ++copy)
      for (const TrackSizing& sizing : repetition.tracks) tracks.push_back({.sizing = sizing});
  return tracks;
}

float gaps_between(float gap, std::size_t count) { return count > 1 ? gap * static_cast<float>(count - 1) : 0.0f; }

// What an item asks of one axis while the tracks are sized: its outer size
// under a min-content and a max-content question.
struct Contribution {
  float min_content = 0;
  float max_content = 0;
};

// Sizes the tracks of one axis. `inner` is the grid's inner size on it when
// known; `space` the question it was asked otherwise. `spans` and
// `contributions` are the items' tracks and sizes on this axis.
void size_tracks(std::vector<Track>& tracks, std::span<const Span> spans, std::span<const Contribution> contributions,
                 float gap, std::optional<float> inner, AvailableSpace space, bool stretch_auto) {
  for (Track& track : tracks) {
    track.base = 0;
    if (const auto min = resolve(track.sizing.min, inner)) track.base = *min;
    track.limit = kInfinity;
    switch (track.sizing.max.kind) {
      case MaxTrackSizing::Kind::Length:
        track.limit = sane_size(track.sizing.max.value);
        break;
      case MaxTrackSizing::Kind::Percent:
        if (inner) track.limit = sane_size(track.sizing.max.value * *inner);
        break;
      case MaxTrackSizing::Kind::Fraction:
        track.limit = track.base;
        break;
      case MaxTrackSizing::Kind::Auto:
        break;
    }
    track.limit = std::max(track.limit, track.base);
  }

  const auto crosses_flexible = [&](Span span) {
    for (std::size_t i = span.start; i < span.end(); ++i)
      if (tracks[i].flexible()) return true;
    return false;
  };
  const auto under_min_content = space.kind == AvailableSpace::Kind::MinContent && !inner;

  // Intrinsic sizes: items in one track first, then those spanning several,
  // whose excess goes equally to the spanned tracks sized by content.
  for (std::size_t pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < spans.size(); ++i) {
      const Span span = spans[i];
      if ((span.span == 1) != (pass == 0) || crosses_flexible(span)) continue;
      const Contribution& contribution = contributions[i];
      // Sums over the spanned tracks, gaps included; a limit not yet set counts as its base.
      const auto sum = [&](auto part) {
        float total = gaps_between(gap, span.span);
        for (std::size_t t = span.start; t < span.end(); ++t) total += part(tracks[t]);
        return total;
      };
      const auto count = [&](auto predicate) {
        std::size_t n = 0;
        for (std::size_t t = span.start; t < span.end(); ++t) n += predicate(tracks[t]);
        return n;
      };
      const std::size_t auto_mins = count([](const Track& track) { return track.auto_min(); });
      const float min_excess = contribution.min_content - sum([](const Track& track) { return track.base; });
      if (min_excess > 0 && auto_mins > 0)
        for (std::size_t t = span.start; t < span.end(); ++t)
          if (tracks[t].auto_min()) tracks[t].base += min_excess / static_cast<float>(auto_mins);

      const auto limit_or_base = [](const Track& track) { return std::isinf(track.limit) ? track.base : track.limit; };
      const std::size_t auto_maxes = count([](const Track& track) { return track.auto_max(); });
      const float wanted = under_min_content ? contribution.min_content : contribution.max_content;
      const float max_excess = std::max(wanted - sum(limit_or_base), 0.0f);
      for (std::size_t t = span.start; t < span.end(); ++t) {
        Track& track = tracks[t];
        if (track.auto_max()) track.limit = limit_or_base(track) + max_excess / static_cast<float>(auto_maxes);
      }
    }
  }
  for (Track& track : tracks) {
    if (std::isinf(track.limit)) track.limit = track.base;
    track.limit = std::max(track.limit, track.base);
  }

  const auto used = [&] {
    float sum = gaps_between(gap, tracks.size());
    for (const Track& track : tracks) sum += track.base;
    return sum;
  };

  // Grow the tracks towards their limits: into the free space when it is
  // known, all the way under a max-content question.
  if (inner) {
    float free = *inner - used();
    while (free > 0.001f) {
      std::size_t growing = 0;
      for (const Track& track : tracks) growing += track.base < track.limit;
      if (growing == 0) break;
      const float share = free / static_cast<float>(growing);
      for (Track& track : tracks) {
        if (track.base >= track.limit) continue;
        const float step = std::min(share, track.limit - track.base);
        track.base += step;
        free -= step;
      }
    }
  } else if (space.kind == AvailableSpace::Kind::MaxContent) {
    for (Track& track : tracks) track.base = track.limit;
  }

  // Flexible tracks share what the others leave: one fr is the leftover
  // divided by the factors, leaving out tracks whose base is already larger
  // than their share. Without a known size, an fr is as large as the largest
  // track or item needs it to be.
  const auto fr_size = [&](std::size_t begin, std::size_t end, float room) {
    std::vector<bool> inflexible(end - begin, false);
    for (;;) {
      float leftover = room - gaps_between(gap, end - begin);
      float factors = 0;
      for (std::size_t t = begin; t < end; ++t) {
        if (tracks[t].flexible() && !inflexible[t - begin]) factors += tracks[t].factor();
        else leftover -= tracks[t].base;
      }
      const float fr = std::max(leftover, 0.0f) / std::max(factors, 1.0f);
      bool changed = false;
      for (std::size_t t = begin; t < end; ++t) {
        if (tracks[t].flexible() && !inflexible[t - begin] && tracks[t].base > fr * tracks[t].factor()) {
          inflexible[t - begin] = true;
          changed = true;
        }
      }
      if (!changed) return fr;
    }
  };
  const bool any_flexible = std::any_of(tracks.begin(), tracks.end(), [](const Track& track) { return track.flexible(); });
  if (any_flexible) {
    float fr = 0;
    if (inner) {
      fr = fr_size(0, tracks.size(), *inner);
    } else {
      for (const Track& track : tracks)
        if (track.flexible()) fr = std::max(fr, track.factor() > 1 ? track.base / track.factor() : track.base);
      for (std::size_t i = 0; i < spans.size(); ++i) {
        if (!crosses_flexible(spans[i])) continue;
        const float wanted = under_min_content ? contributions[i].min_content : contributions[i].max_content;
        fr = std::max(fr, fr_size(spans[i].start, spans[i].end(), wanted));
      }
    }
    for (Track& track : tracks)
      if (track.flexible()) track.base = std::max(track.base, fr * track.factor());
  }

  // Auto tracks stretch into what is still free.
  if (inner && stretch_auto) {
    const float free = *inner - used();
    std::size_t autos = 0;
    for (const Track& track : tracks) autos += track.auto_max();
    if (free > 0 && autos > 0)
      for (Track& track : tracks)
        if (track.auto_max()) track.base += free / static_cast<float>(autos);
  }
}

// Sets the tracks' offsets, distributing what they leave of `inner` by `value`.
void place_tracks(std::vector<Track>& tracks, float gap, std::optional<float> inner, AlignContent value) {
  float total = gaps_between(gap, tracks.size());
  for (const Track& track : tracks) total += track.base;
  const Spread place = spread(value, inner ? *inner - total : 0.0f, tracks.size());
  float cursor = place.lead;
  for (Track& track : tracks) {
    track.offset = cursor;
    cursor += track.base + gap + place.between;
  }
}

float area_size(const std::vector<Track>& tracks, Span span, float gap) {
  float size = gaps_between(gap, span.span);
  for (std::size_t t = span.start; t < span.end(); ++t) size += tracks[t].base;
  return size;
}

}  // namespace

LayoutOutput Solver::grid(std::uint32_t index, const Box& box, Size<std::optional<float>> known,
                          const LayoutInput& input) {
  const Node& node = nodes_[index];
  const Style& style = node.style;
  const geometry::Edges<float>& inset = box.content_inset;
  const Size<float> floor = box.floor();
  const Size<std::optional<float>> inner = inner_size(known, box);
  const float column_gap = resolve(style.gap.width, inner.width);
  const float row_gap = resolve(style.gap.height, inner.height);

  std::vector<Track> columns = explicit_tracks(style.grid_template_columns);
  std::vector<Track> rows = explicit_tracks(style.grid_template_rows);
  const std::size_t explicit_columns = columns.size();
  const std::size_t explicit_rows = rows.size();

  // Items and their placements as the style gives them.
  std::vector<GridItem> items;
  std::vector<AxisPlacement> row_placements;
  std::vector<AxisPlacement> column_placements;
  items.reserve(node.children.size());
  const AlignItems default_align = style.align_items.value_or(AlignItems::Stretch);
  for (const NodeId child_id : node.children) {
    const std::uint32_t child = child_id.index();
    const Style& child_style = nodes_[child].style;
    if (child_style.display == Display::None) {
      if (input.mode == RunMode::PerformLayout) hide_subtree(child);
      continue;
    }
    if (child_style.position == Position::Absolute) continue;
    GridItem item;
    item.node = child;
    item.margin = resolve_margins(child_style, inner.width);
    item.used_margin = or_zero(item.margin);
    item.align = child_style.align_self.value_or(default_align);
    items.push_back(item);
    row_placements.push_back(resolve_placement(child_style.grid_row, explicit_rows));
    column_placements.push_back(resolve_placement(child_style.grid_column, explicit_columns));
  }

  // Placement: items fixed on both axes, then those with a row, then the
  // rest row by row behind a cursor that only moves forward.
  Occupancy occupancy;
  std::vector<bool> placed(items.size(), false);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!row_placements[i].start || !column_placements[i].start) continue;
    items[i].rows = {*row_placements[i].start, row_placements[i].span};
    items[i].columns = {*column_placements[i].start, column_placements[i].span};
    occupancy.take(items[i].rows, items[i].columns);
    placed[i] = true;
  }
  {
    std::vector<std::size_t> row_cursor;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (placed[i] || !row_placements[i].start) continue;
      const Span rows_of_item = {*row_placements[i].start, row_placements[i].span};
      if (row_cursor.size() <= rows_of_item.start) row_cursor.resize(rows_of_item.start + 1, 0);
      Span columns_of_item = {row_cursor[rows_of_item.start], column_placements[i].span};
      while (!occupancy.free(rows_of_item, columns_of_item)) ++columns_of_item.start;
      items[i].rows = rows_of_item;
      items[i].columns = columns_of_item;
      occupancy.take(rows_of_item, columns_of_item);
      row_cursor[rows_of_item.start] = columns_of_item.end();
      placed[i] = true;
    }
  }
  std::size_t column_count = explicit_columns;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (placed[i]) column_count = std::max(column_count, items[i].columns.end());
    else column_count = std::max(column_count, column_placements[i].start.value_or(0) + column_placements[i].span);
  }
  {
    std::size_t cursor_row = 0;
    std::size_t cursor_column = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (placed[i]) continue;
      const std::size_t row_span = row_placements[i].span;
      const std::size_t column_span = column_placements[i].span;
      if (const auto start = column_placements[i].start) {
        if (*start < cursor_column) ++cursor_row;
        cursor_column = *start;
        while (!occupancy.free({cursor_row, row_span}, {cursor_column, column_span})) ++cursor_row;
      } else {
        for (;;) {
          if (cursor_column + column_span > column_count) {
            ++cursor_row;
            cursor_column = 0;
            continue;
          }
          if (occupancy.free({cursor_row, row_span}, {cursor_column, column_span})) break;
          ++cursor_column;
        }
      }
      items[i].rows = {cursor_row, row_span};
      items[i].columns = {cursor_column, column_span};
      occupancy.take(items[i].rows, items[i].columns);
      cursor_column += column_span;
    }
  }
  std::size_t row_count = explicit_rows;
  for (const GridItem& item : items) {
    column_count = std::max(column_count, item.columns.end());
    row_count = std::max(row_count, item.rows.end());
  }
  columns.resize(column_count, Track{.sizing = TrackSizing::auto_()});
  rows.resize(row_count, Track{.sizing = TrackSizing::auto_()});

  for (GridItem& item : items) item.box = resolve_box(nodes_[item.node].style, {std::nullopt, std::nullopt});
  const auto stretches_content = [](std::optional<AlignContent> value) {
    return !value || *value == AlignContent::Stretch;
  };

  // Columns, from the items' widths.
  std::vector<Span> spans(items.size());
  std::vector<Contribution> contributions(items.size());
  {
    const AvailableSpace height_space = shrink(input.available.height, floor.height);
    for (std::size_t i = 0; i < items.size(); ++i) {
      const GridItem& item = items[i];
      const float margins = horizontal(item.used_margin);
      const auto width_for = [&](AvailableSpace question) {
        return compute(item.node, {.known = {},
                                   .parent_size = {},
                                   .available = {question, height_space},
                                   .mode = RunMode::ComputeSize})
                   .size.width +
               margins;
      };
      spans[i] = item.columns;
      contributions[i] = {width_for(AvailableSpace::min_content()), width_for(AvailableSpace::max_content())};
    }
    size_tracks(columns, spans, contributions, column_gap, inner.width, shrink(input.available.width, floor.width),
                stretches_content(style.justify_content));
  }

  // An item stretches across its area unless it has a width of its own.
  const auto item_width = [&](const GridItem& item, float area_width) {
    const std::optional<float> own = item.box.styled_size().width;
    if (own) return *own;
    return item.box.clamp_width(area_width - horizontal(item.used_margin));
  };

  // Rows, from the items' heights at their widths.
  {
    for (std::size_t i = 0; i < items.size(); ++i) {
      const GridItem& item = items[i];
      const float area_width = area_size(columns, item.columns, column_gap);
      const float width = item_width(item, area_width);
      const LayoutOutput answer = compute(item.node, {.known = {width, std::nullopt},
                                                      .parent_size = {area_width, std::nullopt},
                                                      .available = {AvailableSpace::definite(width),
                                                                    AvailableSpace::max_content()},
                                                      .mode = RunMode::ComputeSize});
      const float height = answer.size.height + vertical(item.used_margin);
      spans[i] = item.rows;
      contributions[i] = {height, height};
    }
    size_tracks(rows, spans, contributions, row_gap, inner.height, shrink(input.available.height, floor.height),
                stretches_content(style.align_content));
  }

  const auto total = [](const std::vector<Track>& tracks, float gap) {
    float sum = gaps_between(gap, tracks.size());
    for (const Track& track : tracks) sum += track.base;
    return sum;
  };
  const Size<float> size = {known.width ? *known.width : box.clamp_width(total(columns, column_gap) + floor.width),
                            known.height ? *known.height : box.clamp_height(total(rows, row_gap) + floor.height)};
  if (input.mode == RunMode::ComputeSize) return {size, std::nullopt};

  const Size<float> used_inner = {std::max(size.width - floor.width, 0.0f), std::max(size.height - floor.height, 0.0f)};
  place_tracks(columns, column_gap, used_inner.width, style.justify_content.value_or(AlignContent::Start));
  place_tracks(rows, row_gap, used_inner.height, style.align_content.value_or(AlignContent::Start));

  for (GridItem& item : items) {
    const Size<float> area = {area_size(columns, item.columns, column_gap), area_size(rows, item.rows, row_gap)};
    const Size<std::optional<float>> area_known = {area.width, area.height};
    item.box = resolve_box(nodes_[item.node].style, area_known);
    item.margin = resolve_margins(nodes_[item.node].style, area.width);
    item.used_margin = or_zero(item.margin);

    Size<std::optional<float>> item_known = item.box.styled_size();
    if (!item_known.width) item_known.width = item.box.clamp_width(area.width - horizontal(item.used_margin));
    item_known = item.box.with_ratio(item_known);
    if (!item_known.height && item.align == AlignItems::Stretch)
      item_known.height = item.box.clamp_height(area.height - vertical(item.used_margin));
    const Size<AvailableSpace> room = {
        AvailableSpace::definite(*item_known.width),
        item_known.height ? AvailableSpace::definite(*item_known.height)
                          : AvailableSpace::definite(std::max(area.height - vertical(item.used_margin), 0.0f))};
    if (!item_known.height) {
      item_known.height = compute(item.node, {.known = item_known,
                                              .parent_size = area_known,
                                              .available = room,
                                              .mode = RunMode::ComputeSize})
                              .size.height;
    }
    const LayoutOutput output = compute(item.node, {.known = item_known,
                                                    .parent_size = area_known,
                                                    .available = {AvailableSpace::definite(*item_known.width),
                                                                  AvailableSpace::definite(*item_known.height)},
                                                    .mode = RunMode::PerformLayout});

    const float free = area.height - output.size.height - vertical(item.used_margin);
    float y_offset = 0;
    switch (item.align) {
      case AlignItems::End:
      case AlignItems::FlexEnd:
        y_offset = free;
        break;
      case AlignItems::Center:
        y_offset = free / 2;
        break;
      case AlignItems::Start:
      case AlignItems::FlexStart:
      case AlignItems::Baseline:
      case AlignItems::Stretch:
        break;
    }
    const Point<float> shift = relative_offset(nodes_[item.node].style, area_known);
    set_layout(item.node,
               {inset.left + columns[item.columns.start].offset + item.used_margin.left + shift.x,
                inset.top + rows[item.rows.start].offset + item.used_margin.top + y_offset + shift.y},
               output.size);
  }

  place_absolute_children(index, box, size);
  return {size, std::nullopt};
}

}  // namespace xlayout::detail
