#pragma once

// One message of a thread, read from a row of a message query
// (chat_db/message.h). "{:?}" writes the debug form for logs.
//
// Reply content streams into a message piece by piece (add_content_):
//   - a text is appended to the content's text, or to the last part when
//     that is a text part, else it becomes a new text part at the end;
//   - any other part is pushed at the end (a text content becomes the list
//     [its text, part]; a message without content, the list [part]);
//   - an empty part list changes nothing; an empty text is appended like any
//     other (a message without content then holds the empty text).
// Methods ending in "_" change the message and return it; none notifies:
// the caller notifies whatever shows the message.

#include <fmt/core.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "ai/api/content.h"
#include "ai/api/role.h"
#include "lomira_ai_chat/xmodels/async_status.h"
#include "xdb/Forward.h"
#include "xstd/error.h"
#include "xstd/shared_string.h"

namespace lomira_ai_chat::xmodels {

struct Message {
  std::int64_t id = 0;
  std::int64_t thread_id = 0;
  ai::api::Role role = ai::api::Role::User;
  // The provider's id of the reply that produced the message.
  std::optional<xstd::SharedString> provider_message_id{};
  // None while no reply has arrived, or after it was cleared.
  std::optional<ai::api::Content> content{};
  // Bookmarked; none counts as false.
  std::optional<bool> is_pinned{};
  AsyncStatus async_status = AsyncStatus::Ready;
  // A reply the program stopped under in an earlier run (a kill, a crash),
  // as opening reads it (chat_db/reply_marks.h): it shows a note under it.
  bool was_interrupted = false;

  // Appends `text` by the text rule above.
  Message& add_content_text_(xstd::SharedString text);
  // Merges `content` by the rules above: its text, or its parts in order.
  Message& add_content_(ai::api::Content content);
  // Merges `contents` in order, as add_content_ one after another would,
  // copying the message's text once for each run of text among them rather
  // than once for each of them: pieces of a reply that arrived together.
  Message& add_contents_(std::vector<ai::api::Content> contents);
  // An edit: replaces the text of the part at `index`. A message without
  // content or with a text content takes `text` as its whole content (the
  // index is not looked at); in a part list, an index out of range or on a
  // part that is no text changes nothing.
  Message& set_content_ix_text_(std::size_t index, xstd::SharedString text);
};

// The message of a row selecting id, thread_id and role, and any of content,
// is_pinned and provider_message_id:
// - role: "User" or "Assistant"; any other text is the user role;
// - content: the stored JSON as a Content; a text that is not that JSON
//   becomes a text content unchanged; NULL, not selected, or of another
//   storage class, it is none;
// - is_pinned: a stored 1 is true, 0 or NULL false; not selected, none;
// - provider_message_id: TEXT or BLOB as its text, an INTEGER or REAL (a
//   file written by another program) as its decimal text; NULL or not
//   selected, none;
// A NULL is never read as an empty value: a message reads back as it was
// in memory when it was stored.
// - async_status: Ready.
// A required column of another storage class is an error.
xstd::Result<Message> message_from_row(const xdb::Row& row);

}  // namespace lomira_ai_chat::xmodels

template <>
struct fmt::formatter<lomira_ai_chat::xmodels::Message> {
  constexpr auto parse(fmt::format_parse_context& ctx) {
    auto it = ctx.begin();
    if (it != ctx.end() && *it == '?') ++it;
    return it;
  }
  fmt::format_context::iterator format(const lomira_ai_chat::xmodels::Message& message, fmt::format_context& ctx) const;
};
