#pragma once

// One sidebar entry per stored conversation, read from a row of the preview
// query (chat_db/conversation.h).
//
// An absent flag counts as false wherever a flag is tested or flipped.
// "{:?}" writes the debug form for logs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/core.h>

#include "xdb/Forward.h"
#include "xstd/error.h"
#include "xstd/shared_string.h"

namespace lomira_ai_chat::xmodels {

struct ConversationPreview {
  std::int64_t id = 0;
  // Line feeds removed when read.
  std::optional<xstd::SharedString> name{};
  std::optional<xstd::SharedString> provider_id{};
  std::optional<bool> is_pinned{};
  std::optional<bool> is_temporary{};
  std::optional<bool> is_web_search_enabled{};
  // Fuzzy-match score of the sidebar's last search; 0 when read.
  std::int64_t score = 0;

  friend bool operator==(const ConversationPreview&, const ConversationPreview&) = default;
};

// `name` with every line feed removed and nothing else changed.
std::string truncate_conversation_name(std::string_view name);

// The preview of a row selecting id, name, provider_id and the three flags.
// A required column of another storage class is an error.
xstd::Result<ConversationPreview> conversation_preview_from_row(const xdb::Row& row);

}  // namespace lomira_ai_chat::xmodels

template <>
struct fmt::formatter<lomira_ai_chat::xmodels::ConversationPreview> {
  constexpr auto parse(fmt::format_parse_context& ctx) {
    auto it = ctx.begin();
    if (it != ctx.end() && *it == '?') ++it;
    return it;
  }
  fmt::format_context::iterator format(const lomira_ai_chat::xmodels::ConversationPreview& preview,
                                       fmt::format_context& ctx) const;
};
