#pragma once

// Where a grid item starts or ends: at a line number, spanning a count of
// tracks, or wherever the layout engine places it.

#include <cstdint>
#include <optional>

#include "geometry/detail/format.h"

namespace geometry {

class GridPlacement {
 public:
  enum class Kind : std::uint8_t { Line, Span, Auto };

  // Auto.
  constexpr GridPlacement() = default;
  static constexpr GridPlacement line(std::int16_t line) {
    return GridPlacement(Kind::Line, static_cast<std::uint16_t>(line));
  }
  static constexpr GridPlacement span(std::uint16_t count) { return GridPlacement(Kind::Span, count); }
  static constexpr GridPlacement auto_() { return GridPlacement(); }

  constexpr Kind kind() const { return kind_; }
  constexpr std::optional<std::int16_t> line_number() const {
    if (kind_ != Kind::Line) return std::nullopt;
    return static_cast<std::int16_t>(bits_);
  }
  constexpr std::optional<std::uint16_t> span_count() const {
    if (kind_ != Kind::Span) return std::nullopt;
    return bits_;
  }

  friend constexpr bool operator==(const GridPlacement&, const GridPlacement&) = default;

 private:
  constexpr GridPlacement(Kind kind, std::uint16_t bits) : kind_(kind), bits_(bits) {}

  Kind kind_ = Kind::Auto;
  std::uint16_t bits_ = 0;  // the line or the span count; 0 for auto
};

}  // namespace geometry

// "{:?}": "Line(-1)", "Span(2)", "Auto".
template <>
struct fmt::formatter<geometry::GridPlacement> : geometry::detail::FormParser<geometry::detail::Forms::Debug> {
  fmt::format_context::iterator format(const geometry::GridPlacement& placement, fmt::format_context& ctx) const {
    if (const auto line = placement.line_number()) return fmt::format_to(ctx.out(), "Line({})", *line);
    if (const auto count = placement.span_count()) return fmt::format_to(ctx.out(), "Span({})", *count);
    return geometry::detail::write(ctx.out(), "Auto");
  }
};
