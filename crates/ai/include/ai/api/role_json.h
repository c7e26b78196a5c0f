#pragma once

// Role in provider replies: exactly "user" or "assistant". Any other string
// fails naming the two, and a value that is neither a string nor the
// {"user": null} form fails expecting a variant identifier.

#include "ai/api/role.h"
#include "xstd/json/codec.h"
#include "xstd/json/schema.h"

namespace ai::api {

inline constexpr auto role_json_names =
    xstd::json::enumeration<Role>({{Role::User, "user"}, {Role::Assistant, "assistant"}});

}  // namespace ai::api

template <>
struct xstd::json::Codec<ai::api::Role> {
  using Names = EnumerationCodec<ai::api::Role, ai::api::role_json_names>;

  static Status read(Node node, ai::api::Role& out) {
    if (!node.is_string() && !node.is_object()) return std::unexpected(node.invalid_type("variant identifier"));
    return Names::read(node, out);
  }

  static void write(Writer& writer, ai::api::Role role) { Names::write(writer, role); }
};
