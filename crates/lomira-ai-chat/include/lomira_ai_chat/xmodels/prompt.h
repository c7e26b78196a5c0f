#pragma once

// One entry of the prompt library, read from a row of the prompts query
// (chat_db/prompt.h). "{:?}" writes the debug form for logs.

#include <cstdint>

#include <fmt/core.h>

#include "xdb/Forward.h"
#include "xstd/error.h"
#include "xstd/shared_string.h"

namespace lomira_ai_chat::xmodels {

struct Prompt {
  std::int64_t id = 0;
  // The empty text when the row has none.
  xstd::SharedString name;
  xstd::SharedString content;
  // Fuzzy-match score of the last prompt search; 0 when read or created.
  std::int64_t score = 0;

  friend bool operator==(const Prompt&, const Prompt&) = default;
};

// The prompt of a row selecting id, name and content: a NULL or unreadable
// name or content is the empty text. An id of another storage class is an
// error.
xstd::Result<Prompt> prompt_from_row(const xdb::Row& row);

}  // namespace lomira_ai_chat::xmodels

template <>
struct fmt::formatter<lomira_ai_chat::xmodels::Prompt> {
  constexpr auto parse(fmt::format_parse_context& ctx) {
    auto it = ctx.begin();
    if (it != ctx.end() && *it == '?') ++it;
    return it;
  }
  fmt::format_context::iterator format(const lomira_ai_chat::xmodels::Prompt& prompt, fmt::format_context& ctx) const;
};
