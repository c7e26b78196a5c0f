#pragma once

// Where a message stands while the conversation engine produces a reply:
// Ready (also every message read from the database), Awaiting (a request is
// on its way) or Completed. Held in memory only, never stored.
// "{}" and "{:?}" write the value's name.

#include <fmt/core.h>

#include <cstdint>
#include <string_view>

namespace lomira_ai_chat::xmodels {

enum class AsyncStatus : std::uint8_t { Ready, Awaiting, Completed };

constexpr std::string_view name(AsyncStatus status) {
  switch (status) {
    case AsyncStatus::Ready:
      return "Ready";
    case AsyncStatus::Awaiting:
      return "Awaiting";
    case AsyncStatus::Completed:
      return "Completed";
  }
  return "Ready";
}

}  // namespace lomira_ai_chat::xmodels

template <>
struct fmt::formatter<lomira_ai_chat::xmodels::AsyncStatus> {
  constexpr auto parse(fmt::format_parse_context& ctx) {
    auto it = ctx.begin();
    if (it != ctx.end() && *it == '?') ++it;
    return it;
  }
  auto format(lomira_ai_chat::xmodels::AsyncStatus status, fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "{}", lomira_ai_chat::xmodels::name(status));
  }
};
