/*
 * Stores a new conversation and its first threads in one transaction: the conversation goes in
 * first, since each thread row needs its id, then the same thread settings are inserted once per
 * requested thread. The ids come back in a StoredConversation, so a caller gets the whole set or
 * an error.
 */
#include "lomira_ai_chat/chat_db/store_conversation.h"

#include <algorithm>
#include <utility>

#include "lomira_ai_chat/chat_db/conversation.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/chat_db/thread.h"
#include "xstd/co_try.h"

namespace lomira_ai_chat::chat_db {

zuda::future::Future<xstd::Result<StoredConversation>> store_conversation_and_threads(xmodels::TransientThread thread,
                                                                                      std::int64_t requested_threads,
                                                                                      bool is_temporary,
                                                                                      bool is_web_search_enabled) {
  auto transaction = co_await MAIN_DB.begin();
  XCO_TRY(transaction);
  // A flag that is off is stored as NULL, like an unset one.
  auto conversation_id =
      co_await create_conversation(*transaction, thread.provider_id, is_temporary, is_web_search_enabled);
  XCO_TRY(conversation_id);
  StoredConversation stored{.conversation_id = *conversation_id, .thread_ids = {}};
  // Brings the request into 0..kMaxThreads: -3 gives 0, a conversation without threads, and
  // kMaxThreads + 5 gives kMaxThreads.
  const std::int64_t count = std::clamp<std::int64_t>(requested_threads, 0, kMaxThreads);
  for (std::int64_t i = 0; i < count; ++i) {
    // An error drops the transaction, which rolls everything back.
    auto thread_id = co_await create_thread(*transaction, stored.conversation_id, thread);
    XCO_TRY(thread_id);
    stored.thread_ids.push_back(*thread_id);
  }
  // Committing uses the transaction up. The ids are returned only once this has succeeded.
  auto committed = co_await std::move(*transaction).commit();
  XCO_TRY(committed);
  co_return stored;
}

}  // namespace lomira_ai_chat::chat_db
