#pragma once

// Opening a stored conversation: its threads with their messages, read in
// two stages that overlap, because a Thread's message list is an entity
// only the main thread makes:
//
//   1  runtime  on one connection: the thread rows, oldest first, at most
//               10; then each thread's newest 1000 messages in id order
//               (read_message_rows_of_thread), the statements of all the
//               threads sent at once, made into records thread by thread,
//               each thread's handed on as soon as they are made;
//               a reply an earlier run left under way (reply_marks.h) is
//               Completed, as a reply that failed is, the others Ready
//   2  main     a Thread per row (thread_from_row), each with a new message
//               list; then each list filled with its thread's messages, in
//               the order read, and notified once - while stage 1 makes the
//               next thread's
//
// The task ends with the threads once every list is filled, or with the
// first error of either stage (the threads made so far are dropped; nobody
// has seen them). Dropping it cancels both stages; a released application
// ends it with "app was released".
//
// The steps below, chained after an earlier task, do their database work
// only if that task succeeded, else end with its error.

#include <cstdint>
#include <utility>
#include <vector>

#include "lomira_ai_chat/xmodels/thread.h"
#include "xruntime/spawn_runtime.h"
#include "xstd/co_try.h"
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
  XCO_TRY(cleared);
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
