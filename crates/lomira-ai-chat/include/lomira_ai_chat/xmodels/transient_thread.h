#pragma once

// The settings of a thread not stored yet: a new conversation's thread
// before its first message. Storing the conversation writes one threads row
// per thread from it, every field unchanged (chat_db/thread.h).
// "{:?}" writes the debug form for logs.

#include <fmt/core.h>

#include <cstdint>
#include <optional>

#include "ai/api/reasoning_effort.h"
#include "xstd/shared_string.h"

namespace lomira_ai_chat::xmodels {

// Every field starts unset ({}, so a designated initialiser may name only
// the settings it sets).
struct TransientThread {
  std::optional<xstd::SharedString> provider_id{};
  std::optional<xstd::SharedString> model_id{};
  // None: no reasoning requested.
  std::optional<ai::api::ReasoningEffort> reasoning_effort{};
  // Previous messages sent as context; none: all of them.
  std::optional<std::int64_t> message_context_limit{};
  std::optional<xstd::SharedString> system_prompt{};
  std::optional<std::int64_t> output_token_limit{};
  std::optional<double> temperature{};
  std::optional<double> presence_penalty{};
  std::optional<double> frequency_penalty{};
  std::optional<double> top_p{};
  std::optional<std::int64_t> top_k{};

  friend bool operator==(const TransientThread&, const TransientThread&) = default;
};

}  // namespace lomira_ai_chat::xmodels

template <>
struct fmt::formatter<lomira_ai_chat::xmodels::TransientThread> {
  constexpr auto parse(fmt::format_parse_context& ctx) {
    auto it = ctx.begin();
    if (it != ctx.end() && *it == '?') ++it;
    return it;
  }
  fmt::format_context::iterator format(const lomira_ai_chat::xmodels::TransientThread& thread,
                                       fmt::format_context& ctx) const;
};
