#pragma once

// Pixels as a JSON number: the shortest decimal that reads back as the same
// 32-bit float ("10.0", "0.7"); NaN and the infinities are written as null.
// Reading takes any JSON number, narrowed to 32 bits; anything else fails
// ("invalid type: string \"1\", expected f32").

#include "geometry/pixels.h"
#include "xstd/json/codec.h"

template <>
struct xstd::json::Codec<geometry::Pixels> {
  static Status read(Node node, geometry::Pixels& out) {
    float value = 0.0f;
    if (auto status = Codec<float>::read(node, value); !status) return status;
    out = geometry::px(value);
    return {};
  }
  static void write(Writer& writer, geometry::Pixels pixels) { writer.number(pixels.value); }
};
