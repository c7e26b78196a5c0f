#pragma once

// The layout engine's values, as the window's style conversion hands them over.
// Lengths are in device pixels (already multiplied by the window's scale
// factor); percentages are fractions of the parent, 0.5 for half, not 50.

#include <cstdint>

namespace geometry::xlayout {

// Padding, border widths, gaps: a length or a percentage.
struct LengthPercentage {
  enum class Kind : std::uint8_t { Length, Percent };
  Kind kind = Kind::Length;
  float value = 0.0f;

  static constexpr LengthPercentage length(float device_pixels) { return {Kind::Length, device_pixels}; }
  static constexpr LengthPercentage percent(float fraction) { return {Kind::Percent, fraction}; }

  friend constexpr bool operator==(const LengthPercentage&, const LengthPercentage&) = default;
};

// Insets and margins: a length, a percentage or auto.
struct LengthPercentageAuto {
  enum class Kind : std::uint8_t { Length, Percent, Auto };
  Kind kind = Kind::Auto;
  float value = 0.0f;  // 0 for auto

  static constexpr LengthPercentageAuto length(float device_pixels) { return {Kind::Length, device_pixels}; }
  static constexpr LengthPercentageAuto percent(float fraction) { return {Kind::Percent, fraction}; }
  static constexpr LengthPercentageAuto auto_() { return {Kind::Auto, 0.0f}; }

  friend constexpr bool operator==(const LengthPercentageAuto&, const LengthPercentageAuto&) = default;
};

// Sizes, their minimum and maximum, and the flex basis: a length, a percentage or auto.
struct Dimension {
  enum class Kind : std::uint8_t { Length, Percent, Auto };
  Kind kind = Kind::Auto;
  float value = 0.0f;  // 0 for auto

  static constexpr Dimension length(float device_pixels) { return {Kind::Length, device_pixels}; }
  static constexpr Dimension percent(float fraction) { return {Kind::Percent, fraction}; }
  static constexpr Dimension auto_() { return {Kind::Auto, 0.0f}; }

  friend constexpr bool operator==(const Dimension&, const Dimension&) = default;
};

// The space offered to a node, per axis.
struct AvailableSpace {
  enum class Kind : std::uint8_t { Definite, MinContent, MaxContent };
  Kind kind = Kind::MaxContent;
  float value = 0.0f;  // 0 unless definite

  static constexpr AvailableSpace definite(float device_pixels) { return {Kind::Definite, device_pixels}; }
  static constexpr AvailableSpace min_content() { return {Kind::MinContent, 0.0f}; }
  static constexpr AvailableSpace max_content() { return {Kind::MaxContent, 0.0f}; }

  friend constexpr bool operator==(const AvailableSpace&, const AvailableSpace&) = default;
};

// Where a grid item starts or ends.
struct GridPlacement {
  enum class Kind : std::uint8_t { Line, Span, Auto };
  Kind kind = Kind::Auto;
  std::int16_t line = 0;   // for Line
  std::uint16_t span = 0;  // for Span

  static constexpr GridPlacement line_at(std::int16_t line) { return {Kind::Line, line, 0}; }
  static constexpr GridPlacement span_of(std::uint16_t count) { return {Kind::Span, 0, count}; }
  static constexpr GridPlacement auto_() { return {Kind::Auto, 0, 0}; }

  friend constexpr bool operator==(const GridPlacement&, const GridPlacement&) = default;
};

}  // namespace geometry::xlayout
