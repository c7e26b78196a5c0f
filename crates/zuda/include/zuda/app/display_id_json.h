#pragma once

// A display id as a plain JSON number: DisplayId{1} is written 1.

#include <cstdint>

#include "xstd/json/codec.h"
#include "zuda/app/display_id.h"

template <>
struct xstd::json::Codec<zuda::app::DisplayId> {
  static Status read(Node node, zuda::app::DisplayId& out) { return Codec<std::uint32_t>::read(node, out.value); }
  static void write(Writer& writer, zuda::app::DisplayId id) { Codec<std::uint32_t>::write(writer, id.value); }
};
