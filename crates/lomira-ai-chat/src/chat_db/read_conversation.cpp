#include "lomira_ai_chat/chat_db/read_conversation.h"

#include <fmt/ranges.h>

#include <algorithm>
#include <string_view>
#include <variant>

#include "chat_db/values.h"
#include "lomira_ai_chat/chat_db/conversation.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/chat_db/message.h"
#include "lomira_ai_chat/chat_db/reply_marks.h"
#include "lomira_ai_chat/chat_db/thread.h"
#include "lomira_ai_chat/xsql/iden.h"
#include "lomira_ai_chat/xsql/row.h"
#include "xlog/xlog.h"
#include "xruntime/channel.h"
#include "xruntime/runtime.h"
#include "xruntime/spawn_runtime.h"
#include "xstd/co_try.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/app/weak_app.h"

namespace lomira_ai_chat::chat_db {

using xmodels::Message;
using xmodels::Thread;
using zuda::future::Future;
using zuda::future::Task;

namespace {

constexpr std::string_view kReadConversationLogTarget =
    "lomira_ai_chat::xdb::thread::read_conversation_threads_messages";

// What the runtime stage hands the main thread, in this order: the thread
// rows, then each thread's messages, in the order of the rows.
struct ThreadRows {
  std::vector<xdb::Row> rows;
};
using Handed = std::variant<ThreadRows, std::vector<Message>>;
using ToMain = xruntime::Channel<Handed>::Sender;
using FromRuntime = xruntime::Channel<Handed>::Receiver;

// Stage 1, runtime: on one connection, the thread rows, then the messages of
// each thread, one statement a thread; each thread's handed on as soon as its
// records are made.
Future<xstd::Result<void>> read_rows(std::int64_t conversation_id, ToMain to_main) {
  auto connection = co_await MAIN_DB.acquire();
  XCO_TRY(connection);
  auto rows = co_await read_thread_rows_by_conversation_id(*connection, conversation_id);
  XCO_TRY(rows);
  XLOG_DEBUG_T(kReadConversationLogTarget, "conversation_id={}, rows.len={}", conversation_id, rows->size());
  std::vector<std::int64_t> ids;
  ids.reserve(rows->size());
  for (const xdb::Row& row : *rows) {
    auto id = xsql::get_iden<std::int64_t>(row, xsql::Threads::Id);
    XCO_TRY(id);
    ids.push_back(*id);
  }
  XLOG_DEBUG_T(kReadConversationLogTarget, "thread_ids={}", ids);
  to_main.send(ThreadRows{std::move(*rows)});

  // Every statement goes to the connection now, each in a task of its own:
  // the connection reads the next thread's rows while this one's are made
  // into records and listed.
  const auto runtime = xruntime::Handle::try_current();
  if (!runtime) co_return xstd::fail("a conversation's messages can only be read on the runtime");
  auto marks = xruntime::spawn_runtime(*runtime, interrupted_replies(*connection));
  std::vector<Task<xstd::Result<std::vector<xdb::Row>>>> reads;
  reads.reserve(ids.size());
  for (const std::int64_t id : ids) {
    reads.push_back(xruntime::spawn_runtime(*runtime, read_message_rows_of_thread(*connection, id)));
  }

  auto interrupted = co_await std::move(marks);
  XCO_TRY(interrupted);
  // The rows are freed once the last thread is handed on: freed on the way,
  // they would go back to the connection thread's heap while it fills it
  // with the next thread's, and both threads would queue for its lock.
  std::vector<std::vector<xdb::Row>> rows_read;
  rows_read.reserve(reads.size());
  for (auto& read : reads) {
    auto rows_of_thread = co_await std::move(read);
    XCO_TRY(rows_of_thread);
    auto messages = detail::records_from_rows(*rows_of_thread, &xmodels::message_from_row);
    rows_read.push_back(std::move(*rows_of_thread));
    XCO_TRY(messages);
    // A reply the program stopped under ended as a failed one does.
    for (Message& message : *messages) {
      if (std::ranges::binary_search(*interrupted, message.id)) {
        message.async_status = xmodels::AsyncStatus::Completed;
        message.was_interrupted = true;
      }
    }
    to_main.send(std::move(*messages));
  }
  co_return xstd::Result<void>();
}

// Stage 2, main thread: a Thread per row, then each thread's list filled
// with its messages as they come, while the runtime makes the next thread's.
Future<xstd::Result<std::vector<Thread>>> threads_with_messages(Task<xstd::Result<void>> reading,
                                                                FromRuntime from_runtime, zuda::WeakApp app) {
  std::vector<Thread> threads;
  std::size_t filled = 0;
  while (auto handed = co_await from_runtime.recv()) {
    auto made = app.update([&](zuda::AppManager& manager) -> xstd::Result<void> {
      zuda::App& a = manager.app();
      if (auto* thread_rows = std::get_if<ThreadRows>(&*handed)) {
        threads.reserve(thread_rows->rows.size());
        for (auto& row : thread_rows->rows) {
          auto thread = xmodels::thread_from_row(std::move(row), a);
          if (!thread) return std::unexpected(std::move(thread).error());
          threads.push_back(std::move(*thread));
        }
        return {};
      }
      auto& list = threads.at(filled++).message_vec_entity;
      list.replace(std::get<std::vector<Message>>(std::move(*handed)), a);
      a.notify_entity(list.entity().entity_id());
      return {};
    });
    XCO_TRY(made);
    XCO_TRY(*made);
  }
  // The runtime stage has ended: every thread was handed on, or its error.
  auto read = co_await std::move(reading);
  XCO_TRY(read);
  co_return threads;
}

// Waits for `earlier`; touches the database only if it succeeded.
Future<xstd::Result<std::vector<xstd::SharedString>>> delete_conversation_after_step(Task<xstd::Result<void>> earlier,
                                                                                     std::int64_t conversation_id) {
  auto done = co_await std::move(earlier);
  XCO_TRY(done);
  auto connection = co_await MAIN_DB.acquire();
  XCO_TRY(connection);
  co_return co_await delete_conversation(std::move(*connection), conversation_id);
}

}  // namespace

Task<xstd::Result<std::vector<Thread>>> read_conversation_threads_messages(std::int64_t conversation_id,
                                                                           zuda::App& app) {
  auto [to_main, from_runtime] = xruntime::Channel<Handed>::open();
  auto reading = xruntime::spawn_runtime(app, read_rows(conversation_id, std::move(to_main)));
  return app.spawn([reading = std::move(reading), from_runtime = std::move(from_runtime)](zuda::WeakApp weak) mutable {
    return threads_with_messages(std::move(reading), std::move(from_runtime), std::move(weak));
  });
}

Task<xstd::Result<std::vector<xstd::SharedString>>> delete_conversation_after(Task<xstd::Result<void>> earlier,
                                                                              std::int64_t conversation_id,
                                                                              const zuda::App& app) {
  return xruntime::spawn_runtime(app, delete_conversation_after_step(std::move(earlier), conversation_id));
}

Future<xstd::Result<void>> clear_message_content(std::int64_t message_id) {
  auto connection = co_await MAIN_DB.acquire();
  XCO_TRY(connection);
  const std::optional<ai::api::Content> none;
  co_return co_await update_message_content(*connection, message_id, none);
}

}  // namespace lomira_ai_chat::chat_db
