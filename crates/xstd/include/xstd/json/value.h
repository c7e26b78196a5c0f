#pragma once

// Free-form JSON values: a tool's parameter schema, a function call's
// arguments, anything a record keeps without looking inside. Objects keep
// their members in the order they were read or inserted and are written in
// that order, so such a value goes out exactly as it came in. A key repeated
// in the text keeps its first place and its last value.
//
// This is the one JSON header that brings in the JSON library itself. Write
// values with a qualified xstd::json::to_string: the library's own to_string,
// which argument-dependent lookup also finds, spells floats differently.

#include <nlohmann/json.hpp>

#include "xstd/json/codec.h"

namespace xstd::json {

using Value = nlohmann::ordered_json;

template <>
struct Codec<Value> {
  static Status read(Node node, Value& out);
  static void write(Writer& writer, const Value& value);
};

}  // namespace xstd::json
