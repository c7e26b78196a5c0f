#pragma once

// Style values turned into device pixels against a containing block, with bad
// numbers made harmless on the way in.

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "geometry/edges.h"
#include "geometry/size.h"
#include "xlayout/style.h"

namespace xlayout::detail {

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Sizes, paddings, borders and gaps: NaN, infinite and negative count as 0.
inline float sane_size(float value) { return std::isfinite(value) && value > 0.0f ? value : 0.0f; }
// Margins and insets may be negative; NaN and infinite count as 0.
inline float sane_offset(float value) { return std::isfinite(value) ? value : 0.0f; }
// Flex factors: NaN, infinite and negative count as 0.
inline float sane_factor(float value) { return sane_size(value); }

inline std::optional<float> sane_ratio(std::optional<float> ratio) {
  if (ratio && std::isfinite(*ratio) && *ratio > 0.0f) return ratio;
  return std::nullopt;
}

// A size; a percentage of an unknown basis and auto give nothing.
inline std::optional<float> resolve(Dimension value, std::optional<float> basis) {
  switch (value.kind) {
    case Dimension::Kind::Length:
      return sane_size(value.value);
    case Dimension::Kind::Percent:
      if (!basis) return std::nullopt;
      return sane_size(value.value * *basis);
    case Dimension::Kind::Auto:
      break;
  }
  return std::nullopt;
}

// Padding, border, gap: a percentage of an unknown basis is 0.
inline float resolve(LengthPercentage value, std::optional<float> basis) {
  if (value.kind == LengthPercentage::Kind::Length) return sane_size(value.value);
  return basis ? sane_size(value.value * *basis) : 0.0f;
}

// A margin: nothing for auto; a percentage of an unknown basis is 0.
inline std::optional<float> resolve_margin(LengthPercentageAuto value, std::optional<float> basis) {
  switch (value.kind) {
    case LengthPercentageAuto::Kind::Length:
      return sane_offset(value.value);
    case LengthPercentageAuto::Kind::Percent:
      return basis ? sane_offset(value.value * *basis) : 0.0f;
    case LengthPercentageAuto::Kind::Auto:
      break;
  }
  return std::nullopt;
}

// An inset: nothing for auto and for a percentage of an unknown basis.
inline std::optional<float> resolve_inset(LengthPercentageAuto value, std::optional<float> basis) {
  switch (value.kind) {
    case LengthPercentageAuto::Kind::Length:
      return sane_offset(value.value);
    case LengthPercentageAuto::Kind::Percent:
      if (!basis) return std::nullopt;
      return sane_offset(value.value * *basis);
    case LengthPercentageAuto::Kind::Auto:
      break;
  }
  return std::nullopt;
}

// The value within [min, max]; the minimum wins when they cross.
inline float clamp(float value, std::optional<float> min, std::optional<float> max) {
  if (max) value = std::min(value, *max);
  if (min) value = std::max(value, *min);
  return value;
}

inline float horizontal(const geometry::Edges<float>& edges) { return edges.left + edges.right; }
inline float vertical(const geometry::Edges<float>& edges) { return edges.top + edges.bottom; }

// Margins with auto sides unset.
using Margins = geometry::Edges<std::optional<float>>;

inline Margins resolve_margins(const Style& style, std::optional<float> containing_width) {
  return {resolve_margin(style.margin.top, containing_width), resolve_margin(style.margin.right, containing_width),
          resolve_margin(style.margin.bottom, containing_width), resolve_margin(style.margin.left, containing_width)};
}

// Auto margins as 0.
inline geometry::Edges<float> or_zero(const Margins& margins) {
  return {margins.top.value_or(0.0f), margins.right.value_or(0.0f), margins.bottom.value_or(0.0f),
          margins.left.value_or(0.0f)};
}

// A node's box against its containing block: the edges between its border box
// and its content box, and its size constraints, all border-box.
struct Box {
  geometry::Edges<float> border;
  geometry::Edges<float> padding;
  // Room kept for scroll bars: on the right (width) and at the bottom (height).
  geometry::Size<float> gutter;
  // Border, gutter and padding together: from the border edge to the content.
  geometry::Edges<float> content_inset;
  // The style's sizes as resolved, before any clamp.
  geometry::Size<std::optional<float>> size;
  geometry::Size<std::optional<float>> min;
  geometry::Size<std::optional<float>> max;
  std::optional<float> aspect_ratio;

  // What a border box holds around its content on each axis: border, gutter
  // and padding.
  geometry::Size<float> edges() const { return {horizontal(content_inset), vertical(content_inset)}; }
  // The least a border box can be on each axis: its padding and border. A
  // scroll bar's gutter may be squeezed out of the content box.
  geometry::Size<float> floor() const {
    return {horizontal(border) + horizontal(padding), vertical(border) + vertical(padding)};
  }

  float clamp_width(float width) const { return std::max(detail::clamp(width, min.width, max.width), floor().width); }
  float clamp_height(float height) const {
    return std::max(detail::clamp(height, min.height, max.height), floor().height);
  }

  // The style's size, clamped; the aspect ratio is not applied.
  geometry::Size<std::optional<float>> specified_size() const {
    return {size.width ? std::optional(clamp_width(*size.width)) : std::nullopt,
            size.height ? std::optional(clamp_height(*size.height)) : std::nullopt};
  }

  // `known` with a missing side taken from the other through the aspect ratio.
  geometry::Size<std::optional<float>> with_ratio(geometry::Size<std::optional<float>> known) const {
    if (!aspect_ratio) return known;
    if (known.width && !known.height) known.height = clamp_height(*known.width / *aspect_ratio);
    else if (known.height && !known.width) known.width = clamp_width(*known.height * *aspect_ratio);
    return known;
  }

  // The box with no size, minimum, maximum or aspect ratio on the axes set in
  // `axes`: sized by its content there.
  Box content_sized(geometry::Size<bool> axes) const {
    Box box = *this;
    if (axes.width) box.size.width = box.min.width = box.max.width = std::nullopt;
    if (axes.height) box.size.height = box.min.height = box.max.height = std::nullopt;
    if (axes.width || axes.height) box.aspect_ratio = std::nullopt;
    return box;
  }
};

inline Box resolve_box(const Style& style, geometry::Size<std::optional<float>> containing) {
  // Padding and border percentages take the containing block's width on both axes.
  const auto edge = [&](LengthPercentage value) { return resolve(value, containing.width); };
  Box box;
  box.border = {edge(style.border_widths.top), edge(style.border_widths.right), edge(style.border_widths.bottom),
                edge(style.border_widths.left)};
  box.padding = {edge(style.padding.top), edge(style.padding.right), edge(style.padding.bottom),
                 edge(style.padding.left)};
  const float scrollbar = sane_size(style.scrollbar_width);
  box.gutter = {style.overflow.y == Overflow::Scroll ? scrollbar : 0.0f,
                style.overflow.x == Overflow::Scroll ? scrollbar : 0.0f};
  box.content_inset = {box.border.top + box.padding.top, box.border.right + box.gutter.width + box.padding.right,
                       box.border.bottom + box.gutter.height + box.padding.bottom,
                       box.border.left + box.padding.left};
  box.size = {resolve(style.size.width, containing.width), resolve(style.size.height, containing.height)};
  box.min = {resolve(style.min_size.width, containing.width), resolve(style.min_size.height, containing.height)};
  box.max = {resolve(style.max_size.width, containing.width), resolve(style.max_size.height, containing.height)};
  box.aspect_ratio = sane_ratio(style.aspect_ratio);
  return box;
}

// The inside of a border box of `size`: what its content and its children's
// percentages see.
inline geometry::Size<std::optional<float>> inner_size(geometry::Size<std::optional<float>> size, const Box& box) {
  const geometry::Size<float> edges = box.edges();
  return {size.width ? std::optional(std::max(*size.width - edges.width, 0.0f)) : std::nullopt,
          size.height ? std::optional(std::max(*size.height - edges.height, 0.0f)) : std::nullopt};
}

// Whether a box keeps its content's size as its automatic minimum on an axis:
// anything but Visible overflow lets it shrink below its content.
inline bool keeps_content_minimum(Overflow overflow) { return overflow == Overflow::Visible; }

// Space left on one axis after `used`; the intrinsic questions pass unchanged.
inline AvailableSpace shrink(AvailableSpace space, float used) {
  if (space.kind != AvailableSpace::Kind::Definite) return space;
  return AvailableSpace::definite(std::max(space.value - used, 0.0f));
}

inline std::optional<float> definite(AvailableSpace space) {
  if (space.kind == AvailableSpace::Kind::Definite) return space.value;
  return std::nullopt;
}

}  // namespace xlayout::detail
