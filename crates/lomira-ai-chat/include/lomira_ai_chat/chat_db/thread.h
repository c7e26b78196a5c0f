#pragma once

// The statements on table threads. Values are bound, never written into the
// SQL text; an unset setting is stored as NULL, a reasoning effort as "ONE",
// "TWO" or "THREE", floats unchanged (reading clamps them, xmodels/thread.h).
//
// Writes run on the connection or transaction their caller passes, so several
// can be committed together; an id that names no row changes nothing and
// succeeds. The read takes a connection of MAIN_DB itself.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "lomira_ai_chat/xmodels/thread.h"
#include "lomira_ai_chat/xmodels/transient_thread.h"
#include "xdb/connection.h"
#include "xdb/row.h"
#include "xstd/error.h"
#include "xstd/shared_string.h"
#include "zuda/future/future.h"

namespace lomira_ai_chat::chat_db {

// A conversation holds at most this many threads.
inline constexpr std::int64_t kMaxThreads = 3;
inline constexpr std::string_view kThreadLimitReached = "conversation should not have more than 3 threads";

// Inserts a thread of `conversation_id` with every setting of `thread`; the
// new thread's id.
zuda::future::Future<xstd::Result<std::int64_t>> create_thread(xdb::Queries queries,
                                                               std::int64_t conversation_id,
                                                               xmodels::TransientThread thread);

// As create_thread, in one statement that first counts the conversation's
// threads: with kMaxThreads stored already it inserts nothing and fails with
// kThreadLimitReached. Two callers racing for the last place cannot both
// pass, as a count followed by an insert could.
zuda::future::Future<xstd::Result<std::int64_t>> create_thread_below_limit(xdb::Queries queries,
                                                                           std::int64_t conversation_id,
                                                                           xmodels::TransientThread thread);

// The number of threads of `conversation_id`.
zuda::future::Future<xstd::Result<std::int64_t>> count_threads_by_conversation_id(xdb::Queries queries,
                                                                                  std::int64_t conversation_id);

// The rows of the conversation's threads (every column thread_from_row
// reads), oldest first, at most 10. Rows, not records: a Thread is made on
// the main thread (read_conversation.h).
zuda::future::Future<xstd::Result<std::vector<xdb::Row>>> read_thread_rows_by_conversation_id(
    xdb::Queries queries, std::int64_t conversation_id);

// Writes the eleven settings of `thread` to its row.
zuda::future::Future<xstd::Result<void>> update_thread(xdb::Queries queries, xmodels::Thread thread);

zuda::future::Future<xstd::Result<void>> update_thread_provider_id_model_id(xdb::Queries queries,
                                                                            std::int64_t id,
                                                                            xstd::SharedString provider_id,
                                                                            xstd::SharedString model_id);

// Deletes the thread; its messages go with it. Logs "delete_thread,
// thread_id=<id>" at debug level.
zuda::future::Future<xstd::Result<void>> delete_thread(xdb::Queries queries, std::int64_t id);

}  // namespace lomira_ai_chat::chat_db
