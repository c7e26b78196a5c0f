#pragma once

// Storing a new conversation: its row and its threads in one transaction of
// MAIN_DB, so either every row exists afterwards or none does (a failed
// insert, a failed commit or a task dropped before its commit leave
// nothing).

#include <cstdint>
#include <vector>

#include "lomira_ai_chat/xmodels/transient_thread.h"
#include "xstd/error.h"
#include "zuda/future/future.h"

namespace lomira_ai_chat::chat_db {

struct StoredConversation {
  std::int64_t conversation_id = 0;
  // In insertion order.
  std::vector<std::int64_t> thread_ids;
};

// Inserts the conversation (provider of `thread`, the two flags TRUE or
// NULL) and min(requested_threads, kMaxThreads) threads - none for 0 or
// less - each with every setting of `thread`.
zuda::future::Future<xstd::Result<StoredConversation>> store_conversation_and_threads(xmodels::TransientThread thread,
                                                                                      std::int64_t requested_threads,
                                                                                      bool is_temporary,
                                                                                      bool is_web_search_enabled);

}  // namespace lomira_ai_chat::chat_db
