#pragma once

// The conversation open in the chat window: one at a time, built by the
// conversation engine and the window, never read from a row.
// "{:?}" writes the debug form for logs (id, name, provider and two flags).

#include <fmt/core.h>

#include <cstdint>
#include <optional>

#include "lomira_ai_chat/xmodels/thread.h"
#include "xstd/shared_string.h"
#include "zuda/model/vec_entity.h"

namespace lomira_ai_chat::xmodels {

struct Conversation {
  // 0 while no stored conversation is open.
  std::int64_t id = 0;
  std::optional<xstd::SharedString> name{};
  std::optional<xstd::SharedString> provider_id{};
  // At most three threads; the list lives as long as the record.
  zuda::model::VecEntity<Thread> thread_vec_entity;
  // Deleted at the next clean-up.
  bool is_temporary = false;
  bool is_web_search_enabled = false;
};

}  // namespace lomira_ai_chat::xmodels

template <>
struct fmt::formatter<lomira_ai_chat::xmodels::Conversation> {
  constexpr auto parse(fmt::format_parse_context& ctx) {
    auto it = ctx.begin();
    if (it != ctx.end() && *it == '?') ++it;
    return it;
  }
  fmt::format_context::iterator format(const lomira_ai_chat::xmodels::Conversation& conversation,
                                       fmt::format_context& ctx) const;
};
