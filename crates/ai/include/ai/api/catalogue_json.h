#pragma once

// The JSON form of every catalogue enumeration (catalogue.h): its wire name,
// the model name a request sends. Reading compares byte for byte and fails on
// any other string, listing the accepted names.

#include <cstddef>

#include "ai/api/catalogue.h"
#include "xstd/json/codec.h"
#include "xstd/json/schema.h"

namespace ai::api::detail {

template <Catalogued E>
inline constexpr auto catalogue_json_names = [] {
  constexpr auto entries = catalogue_entries_of<E>();
  xstd::json::EnumerationSchema<E, entries.size()> schema{};
  for (std::size_t i = 0; i < entries.size(); ++i) schema.values[i] = {static_cast<E>(i), entries[i].wire_name};
  return schema;
}();

}  // namespace ai::api::detail

template <ai::api::Catalogued E>
struct xstd::json::Codec<E> : xstd::json::EnumerationCodec<E, ai::api::detail::catalogue_json_names<E>> {};
