#pragma once

// One stop of a two-stop gradient: where along the gradient (0 at its start,
// 1 at its end) and which colour. The scene's gradient records hold stops as
// they are, so the field order and widths are part of the shader interface.
//
// "{:?}": "ColorStop { position: 0.5, color: Hsla { … } }".

#include <fmt/core.h>

#include "color/hsla.h"

namespace color {

struct ColorStop {
  float position = 0.0f;
  Hsla color;

  // The stop with its colour faded as Hsla::fade does; the position stays.
  constexpr ColorStop fade(float factor) const { return {position, color.fade(factor)}; }

  friend constexpr bool operator==(const ColorStop&, const ColorStop&) = default;
};

}  // namespace color

template <>
struct fmt::formatter<color::ColorStop> {
  // Only the debug form, "{:?}".
  constexpr auto parse(fmt::format_parse_context& ctx) -> decltype(ctx.begin()) {
    auto it = ctx.begin();
    if (it == ctx.end() || *it != '?') ctx.on_error("a colour stop has only a debug form: use {:?}");
    return ++it;
  }
  fmt::format_context::iterator format(const color::ColorStop& stop, fmt::format_context& ctx) const;
};
