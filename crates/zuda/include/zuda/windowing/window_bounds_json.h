#pragma once

// The JSON form of a window's placement, as the application keeps it in its
// configuration file: the kind under "type" first, in lowercase, then the
// bounds' members, numbers in their shortest 32-bit form:
//
//   {"type":"maximized","origin":{"x":0.0,"y":25.0},"size":{"width":1440.0,"height":875.0}}
//
// Reading takes "type" anywhere in the object and skips unknown keys; the
// array form holds the kind first, then the origin and the size (each of
// which may be an array too). Errors are the JSON reader's ("missing field
// `type`", "unknown variant `Windowed`, …", "invalid type: …, expected
// internally tagged enum WindowBounds", "invalid length 3, expected struct
// Bounds with 2 elements").

#include "xstd/json/codec.h"
#include "zuda/windowing/window_bounds.h"

template <>
struct xstd::json::Codec<zuda::windowing::WindowBounds> {
  static Status read(Node node, zuda::windowing::WindowBounds& out);
  static void write(Writer& writer, const zuda::windowing::WindowBounds& bounds);
};
