#pragma once

// The JSON form of SharedString: a plain JSON string. Reading accepts only a
// string and always gives the shared form; anything else fails with the
// reader's own type error ("invalid type: integer `12`, expected a string"),
// before anything is allocated.

#include "xstd/json/codec.h"
#include "xstd/shared_string.h"

template <>
struct xstd::json::Codec<xstd::SharedString> {
  static constexpr bool accepts(Kind kind) { return kind == Kind::String; }
  static Status read(Node node, SharedString& out) {
    if (!node.is_string()) return std::unexpected(node.invalid_type("a string"));
    out = SharedString(node.string());
    return {};
  }
  static void write(Writer& writer, const SharedString& text) { writer.string(text.view()); }
};
