#pragma once

// Background: how an element's box is filled: a solid colour (the first
// kind), a linear or a radial gradient of two stops, or a slash pattern. The
// gradient and pattern records are the scene's own fill parts, so painting
// copies them into a quad's fill unchanged.
//
// A colour converts to a solid background, so builders take any colour:
//
//   style.bg(color::hsl(210, 40, 96));
//
// Debug forms: "Solid(Hsla { … })", "LinearGradient(45.0, ColorStop { … },
// ColorStop { … })", "RadialGradient(Circle, …, …)", "SlashPattern(4.0,
// Hsla { … })".

#include <variant>

#include <fmt/core.h>

#include "color/hsla.h"
#include "color/rgba.h"
#include "zuda/scene/fill.h"
#include "zuda/util/debug_formatter.h"

namespace zuda::style {

using scene::ColorSpace;
using scene::LinearGradient;
using scene::RadialGradient;
using scene::RadialGradientShape;
using scene::SlashPattern;

class Background {
 public:
  using Kind = std::variant<color::Hsla, LinearGradient, RadialGradient, SlashPattern>;

  // Solid transparent black.
  constexpr Background() = default;
  constexpr Background(color::Hsla solid) : kind_(solid) {}
  Background(color::Rgba solid) : kind_(color::Hsla::from(solid)) {}
  constexpr Background(LinearGradient gradient) : kind_(gradient) {}
  constexpr Background(RadialGradient gradient) : kind_(gradient) {}
  constexpr Background(SlashPattern pattern) : kind_(pattern) {}

  static constexpr Background from(color::Hsla solid) { return Background(solid); }
  static Background from(color::Rgba solid) { return Background(solid); }

  const Kind& kind() const { return kind_; }

  friend constexpr bool operator==(const Background&, const Background&) = default;

 private:
  Kind kind_;
};

}  // namespace zuda::style

template <>
struct fmt::formatter<zuda::style::Background> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const zuda::style::Background& background, fmt::format_context& ctx) const;
};
