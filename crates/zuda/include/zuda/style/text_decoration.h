/*
 * Plain value records that the span and text styles hold as optionals, with formatters for their
 * debug output.
 */
#pragma once

// The lines drawn with text: underlines and strikethroughs. A colour left
// unset means the text's own colour.

#include <optional>

#include <fmt/core.h>

#include "color/hsla.h"
#include "geometry/pixels.h"
#include "zuda/util/debug_formatter.h"

namespace zuda::style {

// Refinements replace this record whole, so one that sets only wavy also overwrites the thickness
// and colour.
struct UnderlineStyle {
  geometry::Pixels thickness;
  std::optional<color::Hsla> color;
  bool wavy = false;

  // An unset colour never equals a set one, even if both would draw alike.
  friend constexpr bool operator==(const UnderlineStyle&, const UnderlineStyle&) = default;
};

struct StrikethroughStyle {
  geometry::Pixels thickness;
  std::optional<color::Hsla> color;

  friend constexpr bool operator==(const StrikethroughStyle&, const StrikethroughStyle&) = default;
};

}  // namespace zuda::style

template <>
struct fmt::formatter<zuda::style::UnderlineStyle> : zuda::util::DebugFormatter {
  // Only format is declared here, since parse comes from the DebugFormatter base.
  fmt::format_context::iterator format(const zuda::style::UnderlineStyle& underline, fmt::format_context& ctx) const;
};

template <>
struct fmt::formatter<zuda::style::StrikethroughStyle> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const zuda::style::StrikethroughStyle& strikethrough,
                                       fmt::format_context& ctx) const;
};
