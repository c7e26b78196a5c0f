#pragma once

// The format-spec parser of types that have only a debug form: "{:?}" writes
// it, and a bare "{}" writes it too.

#include <fmt/core.h>

namespace ai::api::detail {

struct DebugFormParser {
  constexpr auto parse(fmt::format_parse_context& ctx) {
    auto it = ctx.begin();
    if (it != ctx.end() && *it == '?') ++it;
    return it;
  }
};

}  // namespace ai::api::detail
