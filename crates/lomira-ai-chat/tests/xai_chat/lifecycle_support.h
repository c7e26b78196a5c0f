#pragma once

// What the tests of the conversation lifecycle share on top of the reply
// harness: stored conversations of a given shape, the announcements of a
// list, the threads the window shows.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "lomira_ai_chat/chat_db/message.h"
#include "lomira_ai_chat/xai_chat/conversation_lists.h"
#include "reply_support.h"

namespace lomira_ai_chat::tests {

// A stored conversation: its id, then its threads' ids.
struct ListedConversation {
  std::int64_t id = 0;
  std::vector<std::int64_t> threads;
};

// A conversation of `threads` threads (top_k numbering them) with
// `messages` messages in each, the first one bookmarked when `pin` is set.
inline Future<ListedConversation> store_listed(int threads, int messages, bool is_temporary = false, bool pin = false) {
  auto connection = ok(co_await chat_db::MAIN_DB.acquire());
  ListedConversation stored;
  stored.id = ok(co_await chat_db::create_conversation(connection, std::nullopt,
                                                   is_temporary ? std::optional<bool>(true) : std::nullopt, true));
  for (int t = 0; t < threads; ++t) {
    const auto thread = ok(co_await chat_db::create_thread(connection, stored.id, xmodels::TransientThread{.top_k = t}));
    stored.threads.push_back(thread);
    for (int m = 0; m < messages; ++m) {
      const auto id = ok(co_await chat_db::create_message(connection, thread, ai::api::Role::User,
                                                      ai::api::Content(xstd::SharedString(fmt::format("m{}", m)))));
      if (pin && m == 0) {
        ok(co_await connection.execute(
            xdb::Statement("UPDATE messages SET is_pinned = TRUE WHERE id = ?").bind(id)));
      }
    }
  }
  co_return stored;
}

// What a list announced, in order: its events and its notifications.
template <typename T>
struct ListLog {
  ListLog(testing::ChatApp& f, const zuda::model::VecEntity<T>& list) {
    f.update([&](zuda::App& app) {
      subscriptions.push_back(app.subscribe<zuda::model::VecEntityEvent<T>>(
          list.entity(), [this](const auto&, const zuda::model::VecEntityEvent<T>& event, zuda::App&) {
            using Event = zuda::model::VecEntityEvent<T>;
            if (const auto* add = std::get_if<typename Event::Add>(&event.change)) {
              lines.push_back(fmt::format("add {}", add->index));
            } else if (std::holds_alternative<typename Event::Clear>(event.change)) {
              lines.emplace_back("clear");
            } else {
              lines.emplace_back("remove");
            }
          }));
      subscriptions.push_back(app.on_notify_entity(list.entity(), [this](zuda::AppManager&) {
        lines.emplace_back("notified");
        return true;
      }));
    });
  }
  std::vector<std::string> lines;
  std::vector<zuda::Subscription> subscriptions;
};

inline std::vector<std::int64_t> thread_ids_shown(Replies& t) {
  return t.f.update([&](zuda::App& app) {
    std::vector<std::int64_t> ids;
    for (const auto& thread : t.state.read(app).conversation_entity.read(app).thread_vec_entity.entities(app)) {
      ids.push_back(thread.read(app).id);
    }
    return ids;
  });
}

// The sidebar's list read from the database.
inline void list_previews(Replies& t) {
  ok(finish(t.f,
            t.f.update([&](zuda::App& app) { return xai_chat::read_conversation_preview_vec_entity(t.state, app); })));
}

// Opens listed conversation `id` as a click in the sidebar does, to its end.
inline void open_listed(Replies& t, std::int64_t id) {
  ok(finish(t.f, t.f.update(
                     [&](zuda::App& app) { return xai_chat::read_conversation_thread_vec_entity(id, t.state, app); })));
}

}  // namespace lomira_ai_chat::tests
