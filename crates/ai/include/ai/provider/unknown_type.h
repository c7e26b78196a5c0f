#pragma once

// The kind of record a provider sends that the reply records do not know.
//
// Providers add event types, content-part types and block types all the time,
// and a reply must not fail for them. So every union of the reply records
// tagged by "type" is declared open, with UnknownType as its other
// alternative:
//
//   struct ContentBlock : std::variant<block::Text, …, provider::UnknownType> { … };
//   constexpr auto json_schema(std::type_identity<ContentBlock>) {
//     return tagged("type", tag<block::Text>("text"), …).otherwise<provider::UnknownType>();
//   }
//
// A value whose tag the union does not list reads as an UnknownType holding
// the tag, whatever else it carries; the mappers skip it. The first time a
// process meets a tag this way, one debug line says so (target
// "ai::provider::xresponse::response_stream", "skip_unknown_type, type=" and
// the tag quoted); later ones are silent. Writing gives {"type": tag}.

#include <string>
#include <string_view>
#include <type_traits>

#include "xstd/json/codec.h"
#include "xstd/shared_string.h"

namespace ai::provider {

struct UnknownType {
  // The tag as the service sent it.
  xstd::SharedString type;
};

// The debug line for `type`, the first time a process meets it.
void note_unknown_type(std::string_view type);

// "UnknownType { type: \"compaction\" }", for the records' debug forms.
void debug_form(std::string& out, std::type_identity<UnknownType>, const UnknownType& unknown);

}  // namespace ai::provider

template <>
struct xstd::json::Codec<ai::provider::UnknownType> {
  // Reads the tag of an object (its "type") or of an array (its first element).
  static Status read(Node node, ai::provider::UnknownType& out);
  static void write(Writer& writer, const ai::provider::UnknownType& unknown);
};
