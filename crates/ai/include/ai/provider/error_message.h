#pragma once

// The message of an error as services put it under "error", in a failed
// reply's body or in a reply stream: the text itself, or an object holding it
// under "message" (its other keys ignored).
//
//   {"error": "Model not found"}
//   {"error": {"message": "Model not found", "type": "invalid_request_error"}}
//
// Anything else under "error" fails to read. Written as the text.

#include "xstd/json/codec.h"
#include "xstd/shared_string.h"

namespace ai::provider {

struct ErrorMessage {
  xstd::SharedString message;
};

}  // namespace ai::provider

template <>
struct xstd::json::Codec<ai::provider::ErrorMessage> {
  static Status read(Node node, ai::provider::ErrorMessage& out);
  static void write(Writer& writer, const ai::provider::ErrorMessage& error);
};
