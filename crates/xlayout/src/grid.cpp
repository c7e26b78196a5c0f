// Grid layout, the subset the interface uses: explicit templates of repeated
// tracks, placement by line and span (negative lines count from the end, and
// lines before the first add implicit tracks at the start), sparse row-major
// auto-placement with implicit auto tracks, gaps, track sizing with `fr`
// shares, items stretched in their areas unless sized, align_items/align_self
// in the block axis, auto margins on both axes, and
// justify_content/align_content distributing the tracks. Named lines and
// areas, auto-fill and auto-fit, dense packing and subgrid are not supported.
//
// The work goes: place the items on a grid of cells, size the columns from
// the items' widths, size the rows from their heights at the column widths,
// then place each item in its area.

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

// One axis of an item's placement before auto-placement: a definite start
// line, counted from the explicit grid's first line and negative before it,
// or none; and the span.
struct AxisPlacement {
  std::optional<long> start;
  std::size_t span = 1;
};

// The index of grid line `placement` from the explicit grid's first line (1
// is 0, -1 the explicit grid's last line); none for auto and the invalid
// line 0.
std::optional<long> line_index(GridPlacement placement, std::size_t explicit_tracks) {
  if (placement.kind != GridPlacement::Kind::Line || placement.line == 0) return std::nullopt;
  const long line = placement.line;
  return line > 0 ? line - 1 : static_cast<long>(explicit_tracks) + 1 + line;
}

std::size_t span_count(GridPlacement placement) {
  return placement.kind == GridPlacement::Kind::Span ? std::max<std::size_t>(placement.span, 1) : 1;
}

AxisPlacement resolve_placement(const GridLine& line, std::size_t explicit_tracks) {
  const std::optional<long> start = line_index(line.start, explicit_tracks);
  const std::optional<long> end = line_index(line.end, explicit_tracks);
  if (start) {
    if (end) {
      // Lines given the wrong way round swap; equal lines span one track.
      if (*end == *start) return {start, 1};
      return {std::min(*start, *end), static_cast<std::size_t>(std::abs(*end - *start))};
    }
    return {start, span_count(line.end)};
  }
  if (end) {
    const std::size_t span = span_count(line.start);
    return {*end - static_cast<long>(span), span};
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
  bool explicit_stretch = false;  // Stretch asked for, not only the default
  Span rows;
  Span columns;
};

// One track while it is sized.
struct Track {
  TrackSizing sizing;
  float base = 0;
  float limit = kInfinity;  // the growth limit
  float offset = 0;         // from the content box's start, after distribution
  // Resolved when sizing starts: the parts of the sizing that are intrinsic,
  // and a fixed maximum.
  bool intrinsic_min = false;
  bool intrinsic_max = false;
  std::optional<float> fixed_max = std::nullopt;
  bool infinitely_growable = false;

  bool flexible() const { return sizing.max.kind == MaxTrackSizing::Kind::Fraction; }
  float factor() const { return sane_factor(sizing.max.value); }
};

std::size_t track_count(const GridTemplate& grid_template) {
  std::size_t count = 0;
  for (const TrackRepetition& repetition : grid_template) count += repetition.count * repetition.tracks.size();
  return count;
}

// The tracks of a template, after `implicit_before` auto tracks.
std::vector<Track> tracks_of(const GridTemplate& grid_template, std::size_t implicit_before) {
  std::vector<Track> tracks(implicit_before, Track{.sizing = TrackSizing::auto_()});
  for (const TrackRepetition& repetition : grid_template)
    for (std::uint16_t copy = 0; copy < repetition.count; ++copy)
      for (const TrackSizing& sizing : repetition.tracks) tracks.push_back({.sizing = sizing});
  return tracks;
}

float gaps_between(float gap, std::size_t count) { return count > 1 ? gap * static_cast<float>(count - 1) : 0.0f; }

// What an item asks of one axis while the tracks are sized, outer sizes all:
// the least it can be (its minimum contribution), and its size under a
// min-content and a max-content question.
struct Contribution {
  float minimum = 0;
  float min_content = 0;
  float max_content = 0;
};

// The least outer size an item can have on an axis: its min-content
// contribution when its size there is definite, else its minimum size, and
// without one its content's size, unless it may hide what overflows it or
// the tracks it spans may not hold its content.
float minimum_contribution(const Style& style, const Box& box, bool width, bool content_minimum, float margins,
                           float min_content) {
  if ((width ? style.size.width : style.size.height).kind == Dimension::Kind::Length) return min_content;
  if (const std::optional<float> min = width ? box.min.width : box.min.height)
    return (width ? box.clamp_width(*min) : box.clamp_height(*min)) + margins;
  const Size<float> floor = box.floor();
  if (!keeps_content_minimum(width ? style.overflow.x : style.overflow.y) || !content_minimum)
    return (width ? floor.width : floor.height) + margins;
  return min_content;
}

enum class Constraint : std::uint8_t { None, MinContent, MaxContent };

// The size the items ask of the tracks' base sizes or growth limits.
enum class Target : std::uint8_t { Base, Limit };

// Sizes the tracks of one axis. `inner` is the grid's inner size on it when
// known; `space` the question it was asked otherwise. `spans` and
// `contributions` are the items' tracks and sizes on this axis.
void size_tracks(std::vector<Track>& tracks, std::span<const Span> spans, std::span<const Contribution> contributions,
                 float gap, std::optional<float> inner, AvailableSpace space, bool stretch_auto) {
  // With no size and no question (an auto height), the free space is
  // indefinite: the tracks take what their items ask.
  Constraint constraint = Constraint::None;
  if (!inner && space.kind == AvailableSpace::Kind::MinContent) constraint = Constraint::MinContent;
  if (!inner && space.kind == AvailableSpace::Kind::MaxContent) constraint = Constraint::MaxContent;

  // A percentage of an unknown size acts as auto.
  for (Track& track : tracks) {
    const std::optional<float> min = resolve(track.sizing.min, inner);
    track.intrinsic_min = !min;
    track.base = min.value_or(0);
    track.fixed_max.reset();
    track.intrinsic_max = false;
    switch (track.sizing.max.kind) {
      case MaxTrackSizing::Kind::Length:
        track.fixed_max = sane_size(track.sizing.max.value);
        break;
      case MaxTrackSizing::Kind::Percent:
        if (inner) track.fixed_max = sane_size(track.sizing.max.value * *inner);
        else track.intrinsic_max = true;
        break;
      case MaxTrackSizing::Kind::Auto:
        track.intrinsic_max = true;
        break;
      case MaxTrackSizing::Kind::Fraction:
        break;
    }
    track.limit = std::max(track.fixed_max.value_or(kInfinity), track.base);
    track.infinitely_growable = false;
  }

  const auto crosses_flexible = [&](Span span) {
    for (std::size_t t = span.start; t < span.end(); ++t)
      if (tracks[t].flexible()) return true;
    return false;
  };
  // A contribution limited by the fixed maxima of the tracks it spans, when
  // all of them have one, and floored by the item's minimum contribution.
  const auto limited = [&](std::size_t i, float value) {
    const Span span = spans[i];
    float cap = gaps_between(gap, span.span);
    for (std::size_t t = span.start; t < span.end(); ++t) {
      if (!tracks[t].fixed_max) {
        cap = kInfinity;
        break;
      }
      cap += *tracks[t].fixed_max;
    }
    return std::max(std::min(value, cap), contributions[i].minimum);
  };
  // What an item asks of its tracks' intrinsic minimums: its minimum
  // contribution, or under a question its content's answer.
  const auto for_minimums = [&](std::size_t i) {
    switch (constraint) {
      case Constraint::None:
        return contributions[i].minimum;
      case Constraint::MinContent:
        return limited(i, contributions[i].min_content);
      case Constraint::MaxContent:
        break;
    }
    return limited(i, contributions[i].max_content);
  };

  // Items in one track that is not flexible: the base of an intrinsic
  // minimum, the growth limit of an intrinsic maximum.
  for (std::size_t i = 0; i < spans.size(); ++i) {
    if (spans[i].span != 1) continue;
    Track& track = tracks[spans[i].start];
    if (track.flexible()) continue;
    if (track.intrinsic_min) track.base = std::max(track.base, for_minimums(i));
    if (track.intrinsic_max)
      track.limit = std::isinf(track.limit) ? contributions[i].max_content
                                            : std::max(track.limit, contributions[i].max_content);
  }
  for (Track& track : tracks) track.limit = std::max(track.limit, track.base);

  // Shares out what the items of `group` ask beyond their tracks' `target`
  // sizes among the tracks `affected` says, equally up to each track's limit
  // and then to the tracks `beyond` says (all affected ones if none is), or
  // by flex factor. Each track grows by the most any item asks of it.
  std::vector<float> planned(tracks.size());
  std::vector<bool> touched(tracks.size());
  std::vector<float> increase(tracks.size());
  const auto distribute = [&](std::span<const std::size_t> group, auto affected, Target target, auto wanted,
                              auto beyond, bool by_factor) {
    std::fill(planned.begin(), planned.end(), 0.0f);
    std::fill(touched.begin(), touched.end(), false);
    const auto size_of = [&](const Track& track) {
      return target == Target::Base || std::isinf(track.limit) ? track.base : track.limit;
    };
    const auto limit_of = [&](const Track& track) {
      if (target == Target::Base) return track.limit;
      return track.infinitely_growable || std::isinf(track.limit) ? kInfinity : track.limit;
    };
    for (const std::size_t i : group) {
      const Span span = spans[i];
      float room = wanted(i) - gaps_between(gap, span.span);
      std::size_t count = 0;
      float factors = 0;
      for (std::size_t t = span.start; t < span.end(); ++t) {
        room -= size_of(tracks[t]);
        increase[t] = 0;
        if (!affected(tracks[t])) continue;
        touched[t] = true;
        ++count;
        factors += tracks[t].factor();
      }
      if (count == 0 || room <= 0) continue;
      if (by_factor && factors > 0) {
        for (std::size_t t = span.start; t < span.end(); ++t)
          if (affected(tracks[t])) increase[t] = room * tracks[t].factor() / factors;
      } else {
        // Equal shares up to the limits, each round freezing a track that
        // reaches its limit.
        for (std::size_t round = 0; round < count && room > 0; ++round) {
          std::size_t growing = 0;
          for (std::size_t t = span.start; t < span.end(); ++t)
            growing += affected(tracks[t]) && size_of(tracks[t]) + increase[t] < limit_of(tracks[t]);
          if (growing == 0) break;
          const float share = room / static_cast<float>(growing);
          for (std::size_t t = span.start; t < span.end(); ++t) {
            if (!affected(tracks[t]) || size_of(tracks[t]) + increase[t] >= limit_of(tracks[t])) continue;
            const float step = std::min(share, limit_of(tracks[t]) - size_of(tracks[t]) - increase[t]);
            increase[t] += step;
            room -= step;
          }
        }
        if (room > 0) {
          std::size_t receivers = 0;
          for (std::size_t t = span.start; t < span.end(); ++t) receivers += affected(tracks[t]) && beyond(tracks[t]);
          const bool any = receivers > 0;
          if (!any) receivers = count;
          for (std::size_t t = span.start; t < span.end(); ++t)
            if (affected(tracks[t]) && (!any || beyond(tracks[t])))
              increase[t] += room / static_cast<float>(receivers);
        }
      }
      for (std::size_t t = span.start; t < span.end(); ++t) planned[t] = std::max(planned[t], increase[t]);
    }
    for (std::size_t t = 0; t < tracks.size(); ++t) {
      if (!touched[t]) continue;
      Track& track = tracks[t];
      if (target == Target::Base) {
        track.base += planned[t];
      } else if (std::isinf(track.limit)) {
        track.limit = track.base + planned[t];
        track.infinitely_growable = true;
      } else {
        track.limit += planned[t];
      }
    }
  };

  const auto intrinsic_min = [](const Track& track) { return track.intrinsic_min; };
  const auto intrinsic_max = [](const Track& track) { return track.intrinsic_max; };
  const auto any_track = [](const Track&) { return true; };
  const auto min_content = [&](std::size_t i) { return contributions[i].min_content; };
  const auto max_content = [&](std::size_t i) { return contributions[i].max_content; };
  const auto limited_max_content = [&](std::size_t i) { return limited(i, contributions[i].max_content); };

  // Items spanning several tracks, none flexible, fewest tracks first.
  std::size_t widest = 1;
  for (const Span span : spans) widest = std::max(widest, span.span);
  std::vector<std::size_t> group;
  for (std::size_t count = 2; count <= widest; ++count) {
    group.clear();
    for (std::size_t i = 0; i < spans.size(); ++i)
      if (spans[i].span == count && !crosses_flexible(spans[i])) group.push_back(i);
    if (group.empty()) continue;
    distribute(group, intrinsic_min, Target::Base, for_minimums, intrinsic_max, false);
    if (constraint == Constraint::MaxContent)
      distribute(group, intrinsic_min, Target::Base, limited_max_content, intrinsic_max, false);
    for (Track& track : tracks) track.limit = std::max(track.limit, track.base);
    distribute(group, intrinsic_max, Target::Limit, min_content, any_track, false);
    distribute(group, intrinsic_max, Target::Limit, max_content, any_track, false);
    for (Track& track : tracks) track.infinitely_growable = false;
  }
  // Items crossing flexible tracks grow the intrinsic minimums of those
  // tracks only, by their flex factors.
  group.clear();
  for (std::size_t i = 0; i < spans.size(); ++i)
    if (crosses_flexible(spans[i])) group.push_back(i);
  if (!group.empty()) {
    const auto flexible_min = [](const Track& track) { return track.flexible() && track.intrinsic_min; };
    distribute(group, flexible_min, Target::Base, for_minimums, any_track, true);
    if (constraint == Constraint::MaxContent)
      distribute(group, flexible_min, Target::Base, limited_max_content, any_track, true);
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
  // known, all the way when it is not, and not at all under a min-content
  // question.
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
  } else if (constraint != Constraint::MinContent) {
    for (Track& track : tracks) track.base = track.limit;
  }

  // Flexible tracks share what the others leave: one fr is the leftover
  // divided by the factors, leaving out tracks whose base is already larger
  // than their share. Without a known size, an fr is as large as the largest
  // track or item needs it to be; under a min-content question it is 0.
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
  const bool any_flexible =
      std::any_of(tracks.begin(), tracks.end(), [](const Track& track) { return track.flexible(); });
  if (any_flexible && constraint != Constraint::MinContent) {
    float fr = 0;
    if (inner) {
      fr = fr_size(0, tracks.size(), *inner);
    } else {
      for (const Track& track : tracks)
        if (track.flexible()) fr = std::max(fr, track.factor() > 1 ? track.base / track.factor() : track.base);
      for (std::size_t i = 0; i < spans.size(); ++i)
        if (crosses_flexible(spans[i]))
          fr = std::max(fr, fr_size(spans[i].start, spans[i].end(), contributions[i].max_content));
    }
    for (Track& track : tracks)
      if (track.flexible()) track.base = std::max(track.base, fr * track.factor());
  }

  // Auto tracks stretch into what is still free.
  if (inner && stretch_auto) {
    const float free = *inner - used();
    std::size_t autos = 0;
    for (const Track& track : tracks) autos += track.sizing.max.kind == MaxTrackSizing::Kind::Auto;
    if (free > 0 && autos > 0)
      for (Track& track : tracks)
        if (track.sizing.max.kind == MaxTrackSizing::Kind::Auto) track.base += free / static_cast<float>(autos);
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

// The size `span` will have before its tracks are sized, when each of them
// has a definite maximum (a length, or a percentage of a known grid size):
// tracks are never larger than that maximum, nor smaller than a fixed
// minimum.
std::optional<float> definite_span_size(const std::vector<Track>& tracks, Span span, float gap,
                                        std::optional<float> inner) {
  float size = gaps_between(gap, span.span);
  for (std::size_t t = span.start; t < span.end(); ++t) {
    const TrackSizing& sizing = tracks[t].sizing;
    std::optional<float> max;
    if (sizing.max.kind == MaxTrackSizing::Kind::Length) max = sane_size(sizing.max.value);
    else if (sizing.max.kind == MaxTrackSizing::Kind::Percent && inner) max = sane_size(sizing.max.value * *inner);
    if (!max) return std::nullopt;
    size += std::max(*max, resolve(sizing.min, inner).value_or(0.0f));
  }
  return size;
}

float area_size(const std::vector<Track>& tracks, Span span, float gap) {
  float size = gaps_between(gap, span.span);
  for (std::size_t t = span.start; t < span.end(); ++t) size += tracks[t].base;
  return size;
}

// The offset that aligns a box in `free` space by `align` (block axis).
float aligned(AlignItems align, float free) {
  switch (align) {
    case AlignItems::End:
    case AlignItems::FlexEnd:
      return free;
    case AlignItems::Center:
      return free / 2;
    case AlignItems::Start:
    case AlignItems::FlexStart:
    case AlignItems::Baseline:
    case AlignItems::Stretch:
      break;
  }
  return 0;
}

// The lead that auto margins give a box in `free` space, if it has any.
std::optional<float> auto_margin_lead(std::optional<float> start, std::optional<float> end, float free) {
  if (start && end) return std::nullopt;
  free = std::max(free, 0.0f);
  if (!start && !end) return free / 2;
  return start ? free : 0.0f;
}

}  // namespace

LayoutOutput Solver::grid(std::uint32_t index, const Box& box, Size<std::optional<float>> known,
                          const LayoutInput& input) {
  const Node& node = nodes_[index];
  const Style& style = style_of(node);
  const geometry::Edges<float>& inset = box.content_inset;
  const Size<float> edges = box.edges();
  const Size<std::optional<float>> inner = inner_size(known, box);
  const Size<std::optional<float>> basis_of_percentages = percentage_basis(inner, input);
  const float column_gap = resolve(style.gap.width, basis_of_percentages.width);
  const float row_gap = resolve(style.gap.height, basis_of_percentages.height);
  const std::size_t explicit_columns = track_count(style.grid_template_columns);
  const std::size_t explicit_rows = track_count(style.grid_template_rows);

  // Items and their placements as the style gives them.
  std::vector<GridItem> items;
  std::vector<AxisPlacement> row_placements;
  std::vector<AxisPlacement> column_placements;
  items.reserve(node.children.size());
  const AlignItems default_align = style.align_items.value_or(AlignItems::Stretch);
  for_each_in_flow_child(node, input.mode, [&](std::uint32_t child, const Style& child_style) {
    GridItem item;
    item.node = child;
    item.align = child_style.align_self.value_or(default_align);
    item.explicit_stretch = item.align == AlignItems::Stretch && (child_style.align_self || style.align_items);
    items.push_back(item);
    row_placements.push_back(resolve_placement(child_style.grid_row, explicit_rows));
    column_placements.push_back(resolve_placement(child_style.grid_column, explicit_columns));
  });

  // Lines before the explicit grid's first add implicit tracks at the start;
  // from here on, indices count from the first track of the implicit grid.
  const auto tracks_before = [](const std::vector<AxisPlacement>& placements) {
    long first = 0;
    for (const AxisPlacement& placement : placements)
      if (placement.start) first = std::min(first, *placement.start);
    return static_cast<std::size_t>(-first);
  };
  const std::size_t columns_before = tracks_before(column_placements);
  const std::size_t rows_before = tracks_before(row_placements);
  const auto start_of = [](const AxisPlacement& placement, std::size_t before) -> std::optional<std::size_t> {
    if (!placement.start) return std::nullopt;
    return static_cast<std::size_t>(*placement.start + static_cast<long>(before));
  };

  // Placement: items fixed on both axes, then those with a row, then the
  // rest row by row behind a cursor that only moves forward.
  Occupancy occupancy;
  std::vector<bool> placed(items.size(), false);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto row = start_of(row_placements[i], rows_before);
    const auto column = start_of(column_placements[i], columns_before);
    if (!row || !column) continue;
    items[i].rows = {*row, row_placements[i].span};
    items[i].columns = {*column, column_placements[i].span};
    occupancy.take(items[i].rows, items[i].columns);
    placed[i] = true;
  }
  {
    std::vector<std::size_t> row_cursor;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const auto row = start_of(row_placements[i], rows_before);
      if (placed[i] || !row) continue;
      const Span rows_of_item = {*row, row_placements[i].span};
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
  std::size_t column_count = columns_before + explicit_columns;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (placed[i]) column_count = std::max(column_count, items[i].columns.end());
    else
      column_count = std::max(column_count, start_of(column_placements[i], columns_before).value_or(0) +
                                                column_placements[i].span);
  }
  {
    std::size_t cursor_row = 0;
    std::size_t cursor_column = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (placed[i]) continue;
      const std::size_t row_span = row_placements[i].span;
      const std::size_t column_span = column_placements[i].span;
      if (const auto start = start_of(column_placements[i], columns_before)) {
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
  std::vector<Track> columns = tracks_of(style.grid_template_columns, columns_before);
  std::vector<Track> rows = tracks_of(style.grid_template_rows, rows_before);
  std::size_t row_count = rows.size();
  for (const GridItem& item : items) {
    column_count = std::max(column_count, item.columns.end());
    row_count = std::max(row_count, item.rows.end());
  }
  columns.resize(column_count, Track{.sizing = TrackSizing::auto_()});
  rows.resize(row_count, Track{.sizing = TrackSizing::auto_()});

  const auto stretches_content = [](std::optional<AlignContent> value) {
    return !value || *value == AlignContent::Stretch;
  };
  const auto crosses_flexible = [](const std::vector<Track>& tracks, Span span) {
    for (std::size_t t = span.start; t < span.end(); ++t)
      if (tracks[t].flexible()) return true;
    return false;
  };

  // Columns, from the items' widths; percentages of the areas, not known
  // yet, count as 0.
  std::vector<Span> spans(items.size());
  std::vector<Contribution> contributions(items.size());
  {
    const AvailableSpace height_space = shrink(input.available.height, edges.height);
    for (std::size_t i = 0; i < items.size(); ++i) {
      GridItem& item = items[i];
      const Style& child_style = style_of(item.node);
      item.box = resolve_box(child_style, {std::nullopt, std::nullopt});
      item.margin = resolve_margins(child_style, std::nullopt);
      item.used_margin = or_zero(item.margin);
      const float margins = horizontal(item.used_margin);
      // An item with an aspect ratio that is stretched into rows of definite
      // size already has its height, and its ratio gives its widths from it.
      std::optional<float> stretched_height;
      if (item.box.aspect_ratio && item.explicit_stretch && child_style.size.height.kind == Dimension::Kind::Auto &&
          item.margin.top && item.margin.bottom)
        if (const auto rows_size = definite_span_size(rows, item.rows, row_gap, inner.height))
          stretched_height = item.box.clamp_height(*rows_size - vertical(item.used_margin));
      const auto width_for = [&](AvailableSpace question) {
        return compute(item.node, {.known = {std::nullopt, stretched_height},
                                   .parent_size = {},
                                   .available = {question, height_space},
                                   .mode = RunMode::ComputeSize})
                   .size.width +
               margins;
      };
      spans[i] = item.columns;
      const float min_content = width_for(AvailableSpace::min_content());
      const bool content_minimum = item.columns.span == 1 || !crosses_flexible(columns, item.columns);
      contributions[i] = {minimum_contribution(child_style, item.box, true, content_minimum, margins, min_content),
                          min_content, width_for(AvailableSpace::max_content())};
    }
    size_tracks(columns, spans, contributions, column_gap, inner.width, shrink(input.available.width, edges.width),
                stretches_content(style.justify_content));
  }

  // An item's width in an area: its own, or one its aspect ratio gives from
  // its height; with an auto margin it fits its content, else it stretches.
  const auto item_width = [&](const GridItem& item, float area_width) {
    const Size<std::optional<float>> specified = item.box.specified_size();
    if (specified.width) return *specified.width;
    if (item.box.aspect_ratio && specified.height) return *item.box.with_ratio(specified).width;
    const float margins = horizontal(item.used_margin);
    if (!item.margin.left || !item.margin.right) {
      return compute(item.node, {.known = {std::nullopt, specified.height},
                                 .parent_size = {area_width, std::nullopt},
                                 .available = {AvailableSpace::definite(std::max(area_width - margins, 0.0f)),
                                               AvailableSpace::max_content()},
                                 .mode = RunMode::ComputeSize})
          .size.width;
    }
    return item.box.clamp_width(area_width - margins);
  };

  // Rows, from the items' heights at their widths; percentage margins and
  // paddings take the width of the item's area.
  {
    for (std::size_t i = 0; i < items.size(); ++i) {
      GridItem& item = items[i];
      const Style& child_style = style_of(item.node);
      const float area_width = area_size(columns, item.columns, column_gap);
      item.box = resolve_box(child_style, {area_width, std::nullopt});
      item.margin = resolve_margins(child_style, area_width);
      item.used_margin = or_zero(item.margin);
      const float width = item_width(item, area_width);
      const LayoutOutput answer = compute(item.node, {.known = {width, std::nullopt},
                                                      .parent_size = {area_width, std::nullopt},
                                                      .available = {AvailableSpace::definite(width),
                                                                    AvailableSpace::max_content()},
                                                      .mode = RunMode::ComputeSize});
      const float margins = vertical(item.used_margin);
      const float height = answer.size.height + margins;
      spans[i] = item.rows;
      const bool content_minimum = item.rows.span == 1 || !crosses_flexible(rows, item.rows);
      contributions[i] = {minimum_contribution(child_style, item.box, false, content_minimum, margins, height), height,
                          height};
    }
    size_tracks(rows, spans, contributions, row_gap, inner.height, shrink(input.available.height, edges.height),
                stretches_content(style.align_content));
  }

  const auto total = [](const std::vector<Track>& tracks, float gap) {
    float sum = gaps_between(gap, tracks.size());
    for (const Track& track : tracks) sum += track.base;
    return sum;
  };
  const Size<float> size = {known.width ? *known.width : box.clamp_width(total(columns, column_gap) + edges.width),
                            known.height ? *known.height : box.clamp_height(total(rows, row_gap) + edges.height)};
  if (input.mode == RunMode::ComputeSize) return {size, std::nullopt};

  const Size<float> used_inner = {std::max(size.width - edges.width, 0.0f), std::max(size.height - edges.height, 0.0f)};
  place_tracks(columns, column_gap, used_inner.width, style.justify_content.value_or(AlignContent::Start));
  place_tracks(rows, row_gap, used_inner.height, style.align_content.value_or(AlignContent::Start));

  for (GridItem& item : items) {
    const Style& child_style = style_of(item.node);
    const Size<float> area = {area_size(columns, item.columns, column_gap), area_size(rows, item.rows, row_gap)};
    const Size<std::optional<float>> area_known = {area.width, area.height};
    item.box = resolve_box(child_style, area_known);
    item.margin = resolve_margins(child_style, area.width);
    item.used_margin = or_zero(item.margin);
    const float width = item_width(item, area.width);

    // The height: the item's own; or what its aspect ratio gives, unless
    // stretching is asked for; or the area's when it stretches; or its
    // content's, which is no basis for percentages inside it.
    std::optional<float> height = item.box.specified_size().height;
    bool height_from_content = false;
    const bool vertical_auto_margin = !item.margin.top || !item.margin.bottom;
    if (!height && item.align == AlignItems::Stretch && !vertical_auto_margin &&
        (!item.box.aspect_ratio || item.explicit_stretch)) {
      height = item.box.clamp_height(area.height - vertical(item.used_margin));
    }
    if (!height) {
      height = compute(item.node, {.known = {width, std::nullopt},
                                   .parent_size = area_known,
                                   .available = {AvailableSpace::definite(width),
                                                 AvailableSpace::definite(
                                                     std::max(area.height - vertical(item.used_margin), 0.0f))},
                                   .mode = RunMode::ComputeSize})
                   .size.height;
      height_from_content = !item.box.aspect_ratio;
    }
    const LayoutOutput output = compute(item.node, {.known = {width, *height},
                                                    .parent_size = area_known,
                                                    .available = {AvailableSpace::definite(width),
                                                                  AvailableSpace::definite(*height)},
                                                    .mode = RunMode::PerformLayout,
                                                    .indefinite = {false, height_from_content}});

    // Auto margins take the free space of the area before any alignment.
    const float free_x = area.width - output.size.width - horizontal(item.used_margin);
    const float free_y = area.height - output.size.height - vertical(item.used_margin);
    const float x_offset = auto_margin_lead(item.margin.left, item.margin.right, free_x).value_or(0);
    const float y_offset =
        auto_margin_lead(item.margin.top, item.margin.bottom, free_y).value_or(aligned(item.align, free_y));
    const Point<float> shift = relative_offset(child_style, area_known);
    set_layout(item.node,
               {inset.left + columns[item.columns.start].offset + item.used_margin.left + x_offset + shift.x,
                inset.top + rows[item.rows.start].offset + item.used_margin.top + y_offset + shift.y},
               output.size);
  }

  // An absolute child without insets sits at the start of the content box,
  // aligned in the block axis as a sole item would be.
  place_absolute_children(index, box, size, [&](std::size_t position, Size<float> child_size,
                                                const geometry::Edges<float>& margin) {
    const Style& child_style = style_of(node.children[position].index());
    const float free = used_inner.height - child_size.height - vertical(margin);
    return Point<float>{inset.left + margin.left,
                        inset.top + aligned(child_style.align_self.value_or(default_align), free) + margin.top};
  });
  return {size, std::nullopt};
}

}  // namespace xlayout::detail
