#pragma once

// Role: who wrote a message. The database stores "User" and "Assistant" (the
// text form here, also what "{}" and "{:?}" write); the provider replies say
// "user" and "assistant" (role_json.h). The numbers are stored: never reorder.

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

#include <fmt/core.h>

#include "ai/api/debug_form.h"
#include "xstd/error.h"

namespace ai::api {

enum class Role : std::uint8_t { User = 0, Assistant = 1 };

constexpr bool is_user(Role role) { return role == Role::User; }
constexpr bool is_assistant(Role role) { return role == Role::Assistant; }

// "User" or "Assistant".
constexpr std::string_view stored_form(Role role) { return role == Role::User ? "User" : "Assistant"; }
// Exactly "User" or "Assistant"; any other text is no role.
std::optional<Role> parse_role(std::string_view text);
// parse_role as a conversion from text that can fail (what a stored
// column is read with): any other text is an error quoting it.
xstd::Result<Role> from_str(std::type_identity<Role>, std::string_view text);

}  // namespace ai::api

template <>
struct fmt::formatter<ai::api::Role> : ai::api::detail::DebugFormParser {
  auto format(ai::api::Role role, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "{}", ai::api::stored_form(role));
  }
};
