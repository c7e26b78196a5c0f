#pragma once

// Opening a stored conversation: its threads with their messages, read in
// four stages that alternate between the runtime and the main thread,
// because a Thread's message list is an entity only the main thread makes:
//
//   1  runtime  the thread rows, oldest first, at most 10
//   2  main     a Thread per row (thread_from_row), each with a new, empty
//               message list
//   3  runtime  the messages of these threads, each thread's newest 1000
//               in id order (read_messages_by_thread_ids)
//   4  main     each thread's list replaced by its own messages, in the
//               order read, and notified once
//
// Each stage starts when the one before has finished; an error at any stage
// ends the chain with that error, and a runtime stage after a failed one
// never touches the pool. Dropping the returned task cancels the stages
// not yet finished; a released application ends it with "app was
// released".
//
// The other steps chained after an earlier task follow the same rule: they
// do their database work only if that task succeeded, else end with its
// error.

#include <cstdint>
#include <utility>
#include <vector>

#include "lomira_ai_chat/xmodels/thread.h"
#include "xruntime/spawn_runtime.h"
#include "xstd/error.h"
#include "xstd/shared_string.h"
#include "zuda/app/app.h"
#include "zuda/future/future.h"
#include "zuda/future/task.h"

namespace lomira_ai_chat::chat_db {

// Called on the main thread.
zuda::future::Task<xstd::Result<std::vector<xmodels::Thread>>> read_conversation_threads_messages(
    std::int64_t conversation_id, zuda::App& app);

// After `earlier` succeeded: deletes the conversation on a connection of
// MAIN_DB (delete_conversation in conversation.h) and yields the paths of
// the files its messages named.
zuda::future::Task<xstd::Result<std::vector<xstd::SharedString>>> delete_conversation_after(
    zuda::future::Task<xstd::Result<void>> earlier, std::int64_t conversation_id, const zuda::App& app);

// Sets the stored content of message `message_id` to NULL, on a connection
// of MAIN_DB.
zuda::future::Future<xstd::Result<void>> clear_message_content(std::int64_t message_id);

namespace detail {
template <typename Request>
zuda::future::Future<xstd::Result<std::pair<std::int64_t, Request>>> pass_on_after_clearing(
    std::pair<std::int64_t, Request> pair) {
  auto cleared = co_await clear_message_content(pair.first);
  if (!cleared) co_return std::unexpected(std::move(cleared).error());
  co_return std::move(pair);
}
}  // namespace detail

// After `earlier` yields (message id, request): clears that message's stored
// content before it is generated again, then yields the pair unchanged.
template <typename Request>
zuda::future::Task<xstd::Result<std::pair<std::int64_t, Request>>> clear_message_content_after(
    zuda::future::Task<xstd::Result<std::pair<std::int64_t, Request>>> earlier, const zuda::App& app) {
  return xruntime::spawn_runtime(std::move(earlier), app, [](std::pair<std::int64_t, Request> pair) {
    return detail::pass_on_after_clearing(std::move(pair));
  });
}

}  // namespace lomira_ai_chat::chat_db
