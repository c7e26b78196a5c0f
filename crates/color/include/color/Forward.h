#pragma once

// Forward declarations of the colour types, for headers that only name them.

namespace color {

struct Hsla;        // hue, saturation, lightness and alpha: the form the interface works in
struct Rgba;        // red, green, blue and alpha: the form colours are written in
struct ColorStop;   // one stop of a gradient: a position and a colour
struct ColorScale;  // twelve steps of one colour, step 1 lightest

}  // namespace color
