#pragma once

// SpanElementLayout: an element that sits inside a text, such as an inline
// image: its bounds and the byte index of the text at which it stands. Text
// layout makes room for it at that index and moves its origin onto the
// laid-out line.

#include <cstddef>

#include <fmt/core.h>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "zuda/util/debug_formatter.h"

namespace zuda::line {

struct SpanElementLayout {
  geometry::Bounds<geometry::Pixels> bounds{};
  // UTF-8 byte index within the text.
  std::size_t utf8_ix = 0;

  // Bounds compare as numbers.
  friend constexpr bool operator==(const SpanElementLayout&, const SpanElementLayout&) = default;
};

}  // namespace zuda::line

// "SpanElementLayout { bounds: Bounds { … }, utf8_ix: 3 }".
template <>
struct fmt::formatter<zuda::line::SpanElementLayout> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const zuda::line::SpanElementLayout& layout, fmt::format_context& ctx) const;
};
