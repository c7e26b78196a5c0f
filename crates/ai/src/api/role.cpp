/*
 * Reads a role from its exact, case-sensitive name: parse_role answers none for other text, and
 * from_str makes that an error quoting it.
 */
#include "ai/api/role.h"

#include <fmt/format.h>

namespace ai::api {

std::optional<Role> parse_role(std::string_view text) {
  if (text == "User") return Role::User;
  if (text == "Assistant") return Role::Assistant;
  return std::nullopt;
}

xstd::Result<Role> from_str(std::type_identity<Role>, std::string_view text) {
  if (auto role = parse_role(text)) return *role;
  return std::unexpected(xstd::Error(fmt::format("not a role: {:?}", text)));
}

}  // namespace ai::api
