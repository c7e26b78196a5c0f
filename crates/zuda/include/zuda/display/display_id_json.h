#pragma once

// A display id as a plain JSON number: DisplayId{1} is written 1.

#include <cstdint>

#include "xstd/json/codec.h"
#include "zuda/display/display_id.h"

template <>
struct xstd::json::Codec<zuda::display::DisplayId> {
  static Status read(Node node, zuda::display::DisplayId& out) { return Codec<std::uint32_t>::read(node, out.value); }
  static void write(Writer& writer, zuda::display::DisplayId id) { Codec<std::uint32_t>::write(writer, id.value); }
};
