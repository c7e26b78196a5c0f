/*
 * Reads a service's error message from either JSON shape, a bare string or an object with a
 * "message", and writes it back as a bare string. So {"message": "busy"} is read as busy and
 * written as "busy".
 */
#include "ai/provider/error_message.h"

#include <type_traits>
#include <utility>

#include "xstd/json/schema.h"
#include "xstd/shared_string_json.h"

namespace xstd::json {
namespace {

struct MessageObject {
  xstd::SharedString message;
};

constexpr auto json_schema(std::type_identity<MessageObject>) {
  return record(member("message", &MessageObject::message));
}

}  // namespace

Status Codec<ai::provider::ErrorMessage>::read(Node node, ai::provider::ErrorMessage& out) {
  if (node.is_string()) return Codec<xstd::SharedString>::read(node, out.message);
  if (!node.is_object()) return std::unexpected(node.invalid_type("a string or an object with a message"));
  // Decoded into a local first, so a failed read of the object leaves `out` unchanged.
  MessageObject object;
  if (auto status = Codec<MessageObject>::read(node, object); !status) return status;
  out.message = std::move(object.message);
  return {};
}

void Codec<ai::provider::ErrorMessage>::write(Writer& writer, const ai::provider::ErrorMessage& error) {
  writer.string(error.message.view());
}

}  // namespace xstd::json
