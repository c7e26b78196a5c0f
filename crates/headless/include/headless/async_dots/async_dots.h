#pragma once

// AsyncDots: a one-character spinner that turns through ten Braille
// patterns, one full turn every 1200 ms, while it is drawn:
//
//   row.child_(async_dots());
//
// A component value: each frame it renders a box (refined by its style)
// animated under the id "AsyncTextDots", whose only child is the pattern of
// the moment. The animation's start instant is element state, so the turn
// begins when the spinner is first drawn and runs on while it keeps being
// drawn; the value itself keeps nothing between frames.

#include <array>
#include <cstddef>
#include <string_view>

#include "zuda/element/any_element.h"
#include "zuda/style/style.h"

namespace headless::async_dots {

// The patterns in order, each one character (three bytes of UTF-8).
inline constexpr std::array<std::string_view, 10> kAsyncDotsFrames = {"⠋", "⠙", "⠹", "⠸", "⠼",
                                                                      "⠴", "⠦", "⠧", "⠇", "⠏"};

// The pattern shown at linear progress `p` of a turn: index ⌊10p⌋, negative
// or undefined values giving 0, taken modulo 10 (so 1.0 shows the first).
std::size_t async_dots_frame(float p);

struct AsyncDots {
  static constexpr std::string_view type_name = "headless::components::async_dots::AsyncDots";

  zuda::style::StyleRefinement style;

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::app::App& app) &&;
};

// A spinner with an empty style.
inline AsyncDots async_dots() { return {}; }

}  // namespace headless::async_dots
