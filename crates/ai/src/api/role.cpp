#include "ai/api/role.h"

namespace ai::api {

std::optional<Role> parse_role(std::string_view text) {
  if (text == "User") return Role::User;
  if (text == "Assistant") return Role::Assistant;
  return std::nullopt;
}

}  // namespace ai::api
