#pragma once

// The style of one layout node: what the engine reads to place and size a box.
//
// The enumerations below are the only definitions of these kinds in the
// system: the element style model uses them as they are, so their variants
// keep one order everywhere (the order is also their numeric value).
//
// Every length is in device pixels and every percentage a fraction of the
// containing block (0.5 for half), as geometry's engine values say. Sizes,
// their minimum and maximum and the flex basis are border-box sizes: a width
// of 100 with 10 of padding on each side leaves 80 for the content. A
// percentage of a size that is not known (an auto-height parent) acts as auto;
// a percentage padding or margin always takes the containing block's width.
//
// "{}" and "{:?}" of an enumeration write its variant's name ("FlexStart").
//
// Bad numbers never reach the algorithm: NaN, infinite and negative sizes,
// paddings, borders and gaps count as 0, NaN margins and insets as 0,
// negative or NaN flex factors as 0, and an aspect ratio that is not a
// positive finite number as none.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "geometry/edges.h"
#include "geometry/point.h"
#include "geometry/size.h"
#include "geometry/xlayout/values.h"

namespace xlayout {

using geometry::xlayout::AvailableSpace;
using geometry::xlayout::Dimension;
using geometry::xlayout::GridPlacement;
using geometry::xlayout::LengthPercentage;
using geometry::xlayout::LengthPercentageAuto;

// How a node lays out its children.
enum class Display : std::uint8_t { Block, Flex, Grid, None };

// Relative boxes take part in their parent's layout and are then shifted by
// their insets; absolute ones are placed against the parent's padding box.
enum class Position : std::uint8_t { Relative, Absolute };

// What happens to content larger than the box, per axis. Anything but Visible
// lets a flex item shrink below its content; Scroll also reserves room for a
// scroll bar (the style's scrollbar_width).
enum class Overflow : std::uint8_t { Visible, Clip, Hidden, Scroll };

// Cross-axis alignment of flex items (align_items on the container,
// align_self on an item). Start and End are the box's own top/left and
// bottom/right; FlexStart and FlexEnd follow the flex direction and wrap,
// reverses included.
enum class AlignItems : std::uint8_t { Start, End, FlexStart, FlexEnd, Center, Baseline, Stretch };

// Distribution of free space between flex lines (align_content) and between
// the items of a line (justify_content). For justify_content, Stretch acts as
// FlexStart.
enum class AlignContent : std::uint8_t {
  Start,
  End,
  FlexStart,
  FlexEnd,
  Center,
  Stretch,
  SpaceBetween,
  SpaceEvenly,
  SpaceAround,
};

enum class FlexDirection : std::uint8_t { Row, Column, RowReverse, ColumnReverse };

enum class FlexWrap : std::uint8_t { NoWrap, Wrap, WrapReverse };

// The largest a grid track may grow: a length or percentage of the grid's
// inner size, auto (the max-content size of its items), or a share (`fr`) of
// the room the other tracks leave.
struct MaxTrackSizing {
  enum class Kind : std::uint8_t { Length, Percent, Auto, Fraction };
  Kind kind = Kind::Auto;
  float value = 0.0f;  // 0 for auto

  static constexpr MaxTrackSizing length(float device_pixels) { return {Kind::Length, device_pixels}; }
  static constexpr MaxTrackSizing percent(float fraction) { return {Kind::Percent, fraction}; }
  static constexpr MaxTrackSizing auto_() { return {Kind::Auto, 0.0f}; }
  static constexpr MaxTrackSizing fraction(float share) { return {Kind::Fraction, share}; }

  friend constexpr bool operator==(const MaxTrackSizing&, const MaxTrackSizing&) = default;
};

// One grid track, sized minmax(min, max). An auto minimum is the min-content
// size of the items in the track.
struct TrackSizing {
  Dimension min = Dimension::auto_();
  MaxTrackSizing max = MaxTrackSizing::auto_();

  // The size of an implicit track: from its items' content.
  static constexpr TrackSizing auto_() { return {}; }
  static constexpr TrackSizing minmax(Dimension min, MaxTrackSizing max) { return {min, max}; }

  friend constexpr bool operator==(const TrackSizing&, const TrackSizing&) = default;
};

// `count` copies of `tracks` in a grid template.
struct TrackRepetition {
  std::uint16_t count = 1;
  std::vector<TrackSizing> tracks;

  friend bool operator==(const TrackRepetition&, const TrackRepetition&) = default;
};

// The explicit tracks of one axis; empty for none.
using GridTemplate = std::vector<TrackRepetition>;

// Where an item sits on one grid axis: between two lines (1 is the first,
// -1 the last of the explicit grid), spanning a count of tracks, or placed
// automatically.
struct GridLine {
  GridPlacement start = GridPlacement::auto_();
  GridPlacement end = GridPlacement::auto_();

  friend constexpr bool operator==(const GridLine&, const GridLine&) = default;
};

struct Style {
  Display display = Display::Block;
  Position position = Position::Relative;
  geometry::Point<Overflow> overflow = {Overflow::Visible, Overflow::Visible};
  // Reserved on the right of a box whose overflow y is Scroll and at the
  // bottom of one whose overflow x is Scroll.
  float scrollbar_width = 0.0f;

  geometry::Edges<LengthPercentageAuto> inset = geometry::Edges<LengthPercentageAuto>::all(LengthPercentageAuto::auto_());
  geometry::Size<Dimension> size = {Dimension::auto_(), Dimension::auto_()};
  geometry::Size<Dimension> min_size = {Dimension::auto_(), Dimension::auto_()};
  geometry::Size<Dimension> max_size = {Dimension::auto_(), Dimension::auto_()};
  // Width divided by height.
  std::optional<float> aspect_ratio;

  geometry::Edges<LengthPercentageAuto> margin = geometry::Edges<LengthPercentageAuto>::all(LengthPercentageAuto::length(0.0f));
  geometry::Edges<LengthPercentage> padding = geometry::Edges<LengthPercentage>::all(LengthPercentage::length(0.0f));
  geometry::Edges<LengthPercentage> border_widths = geometry::Edges<LengthPercentage>::all(LengthPercentage::length(0.0f));

  // Unset: items stretch, align_self follows align_items, lines stretch,
  // items pack at the flex start.
  std::optional<AlignItems> align_items;
  std::optional<AlignItems> align_self;
  std::optional<AlignContent> align_content;
  std::optional<AlignContent> justify_content;

  // Width: between columns of a row; height: between rows (and flex lines).
  geometry::Size<LengthPercentage> gap = {LengthPercentage::length(0.0f), LengthPercentage::length(0.0f)};

  FlexDirection flex_direction = FlexDirection::Row;
  FlexWrap flex_wrap = FlexWrap::NoWrap;
  Dimension flex_basis = Dimension::auto_();
  float flex_grow = 0.0f;
  float flex_shrink = 1.0f;

  // A grid container's explicit tracks; items beyond them get auto tracks.
  GridTemplate grid_template_rows;
  GridTemplate grid_template_columns;
  // A grid item's place.
  GridLine grid_row;
  GridLine grid_column;

  friend bool operator==(const Style&, const Style&) = default;
};

namespace detail {

// The variant names of the enumerations above, by numeric value.
inline constexpr std::string_view kDisplayNames[] = {"Block", "Flex", "Grid", "None"};
inline constexpr std::string_view kPositionNames[] = {"Relative", "Absolute"};
inline constexpr std::string_view kOverflowNames[] = {"Visible", "Clip", "Hidden", "Scroll"};
inline constexpr std::string_view kAlignItemsNames[] = {"Start", "End", "FlexStart", "FlexEnd", "Center", "Baseline", "Stretch"};
inline constexpr std::string_view kAlignContentNames[] = {"Start",  "End",          "FlexStart",   "FlexEnd",    "Center",
                                                   "Stretch", "SpaceBetween", "SpaceEvenly", "SpaceAround"};
inline constexpr std::string_view kFlexDirectionNames[] = {"Row", "Column", "RowReverse", "ColumnReverse"};
inline constexpr std::string_view kFlexWrapNames[] = {"NoWrap", "Wrap", "WrapReverse"};

template <typename Enum, auto& names>
struct NameFormatter {
  constexpr auto parse(fmt::format_parse_context& ctx) -> decltype(ctx.begin()) {
    auto it = ctx.begin();
    if (it != ctx.end() && *it == '?') ++it;
    return it;
  }
  fmt::format_context::iterator format(Enum value, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "{}", names[static_cast<std::size_t>(value)]);
  }
};

}  // namespace detail
}  // namespace xlayout

template <>
struct fmt::formatter<xlayout::Display> : xlayout::detail::NameFormatter<xlayout::Display, xlayout::detail::kDisplayNames> {};
template <>
struct fmt::formatter<xlayout::Position>
    : xlayout::detail::NameFormatter<xlayout::Position, xlayout::detail::kPositionNames> {};
template <>
struct fmt::formatter<xlayout::Overflow>
    : xlayout::detail::NameFormatter<xlayout::Overflow, xlayout::detail::kOverflowNames> {};
template <>
struct fmt::formatter<xlayout::AlignItems>
    : xlayout::detail::NameFormatter<xlayout::AlignItems, xlayout::detail::kAlignItemsNames> {};
template <>
struct fmt::formatter<xlayout::AlignContent>
    : xlayout::detail::NameFormatter<xlayout::AlignContent, xlayout::detail::kAlignContentNames> {};
template <>
struct fmt::formatter<xlayout::FlexDirection>
    : xlayout::detail::NameFormatter<xlayout::FlexDirection, xlayout::detail::kFlexDirectionNames> {};
template <>
struct fmt::formatter<xlayout::FlexWrap>
    : xlayout::detail::NameFormatter<xlayout::FlexWrap, xlayout::detail::kFlexWrapNames> {};
