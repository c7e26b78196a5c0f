#pragma once

// One model lane of a stored conversation, read from a row of the thread
// query (chat_db/thread.h). Its messages live in an entity list of their own,
// created with the record; "{:?}" writes the debug form for logs.

#include <fmt/core.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "ai/api/reasoning_effort.h"
#include "lomira_ai_chat/xmodels/message.h"
#include "lomira_ai_chat/xmodels/transient_thread.h"
#include "xdb/Forward.h"
#include "xstd/error.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"
#include "zuda/model/vec_entity.h"

namespace lomira_ai_chat::xmodels {

struct Thread {
  std::int64_t id = 0;
  std::int64_t conversation_id = 0;
  zuda::model::VecEntity<Message> message_vec_entity;
  // Its eleven settings: the record an unsaved thread holds, so a thread
  // keeps what it was created with and the drawer edits both alike.
  TransientThread settings{};

  // The entity of message `message_id` in this thread's list (the first with
  // that id), or none.
  std::optional<zuda::entity::Entity<Message>> message_entity(std::int64_t message_id, const zuda::App& app) const;

  // The streamed reply items that arrived together for message
  // `message_id`: in one update of its entity, logs the provider's message
  // id and the message as it was (debug, target
  // "lomira_ai_chat::xmodels::thread::thread"), merges `contents` in order
  // (Message::add_contents_) and replaces the provider's message id when
  // the items carry one (the last one's). Nothing is notified. A message not
  // in the list takes nothing.
  void add_message_content_(std::int64_t message_id, std::optional<xstd::SharedString> provider_message_id,
                            std::vector<ai::api::Content> contents, zuda::App& app) const;

  // The record with the settings of `transient` copied as they are (no
  // clamping); id, conversation and message list unchanged.
  [[nodiscard]] Thread set_from_transient_thread(const TransientThread& transient) &&;
};

// The thread of a row of the thread query, with a new, empty message list
// made through `app` (main thread). A reasoning effort other than exactly
// "ONE", "TWO" or "THREE" is none; temperature and top_p are clamped into
// 0..1 and the two penalties into -1..1, the ranges the settings offer (a
// NaN stays NaN). A required column of another storage class is an error.
xstd::Result<Thread> thread_from_row(xdb::Row row, zuda::App& app);

}  // namespace lomira_ai_chat::xmodels

template <>
struct fmt::formatter<lomira_ai_chat::xmodels::Thread> {
  constexpr auto parse(fmt::format_parse_context& ctx) {
    auto it = ctx.begin();
    if (it != ctx.end() && *it == '?') ++it;
    return it;
  }
  fmt::format_context::iterator format(const lomira_ai_chat::xmodels::Thread& thread, fmt::format_context& ctx) const;
};
