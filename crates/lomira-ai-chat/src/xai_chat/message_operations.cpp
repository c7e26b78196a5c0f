/*
 * Changes messages and threads in the window and writes the same change to the database. The
 * entities change at once, without waiting for the write. Deletions run as detached tasks whose
 * errors are logged, while bookmarks and edited texts are submitted to the window's write lanes
 * under a subject and the message's id. A bookmark is held twice, as is_pinned in the message and
 * as an entry in the bookmark list, so the functions here change both together.
 */
#include "lomira_ai_chat/xai_chat/message_operations.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "list_edits.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/chat_db/message.h"
#include "lomira_ai_chat/chat_db/thread.h"
#include "lomira_ai_chat/xai_chat/content_files.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "xlog/xlog.h"
#include "xruntime/spawn_runtime.h"
#include "xstd/co_try.h"
#include "zuda/app/app_templates.h"

namespace lomira_ai_chat::xai_chat {

using xmodels::AsyncStatus;
using xmodels::Message;
using xmodels::Thread;
using chat_db::Queued;
using chat_db::WriteSubject;
using zuda::future::Future;

namespace {

// Takes copies of the messages, since their entities are removed from the window while this runs.
Future<xstd::Result<void>> delete_thread_then_files(std::int64_t thread_id, std::vector<Message> messages) {
  auto connection = co_await chat_db::MAIN_DB.acquire();
  XCO_TRY(connection);
  auto deleted = co_await chat_db::delete_thread(*connection, thread_id);
  // The files go only after the row is gone. If the deletion fails, the messages stay stored and
  // the files they refer to stay with them.
  if (!deleted) co_return deleted;
  // Messages without content have no files to delete. The outcome of deleting files does not alter
  // the result.
  for (auto& message : messages) {
    if (message.content) co_await delete_content_files(std::move(*message.content));
  }
  co_return xstd::Result<void>();
}

// Keeps the same order as for a thread: a message that could not be deleted keeps its files.
Future<xstd::Result<void>> delete_message_then_files(std::int64_t message_id,
                                                     std::optional<ai::api::Content> content) {
  auto connection = co_await chat_db::MAIN_DB.acquire();
  XCO_TRY(connection);
  auto deleted = co_await chat_db::delete_message(*connection, message_id);
  if (!deleted) co_return deleted;
  if (content) co_await delete_content_files(std::move(*content));
  co_return xstd::Result<void>();
}

Future<xstd::Result<void>> store_is_pinned(std::int64_t message_id, bool is_pinned) {
  auto connection = co_await chat_db::MAIN_DB.acquire();
  XCO_TRY(connection);
  co_return co_await chat_db::update_message_is_pinned(*connection, message_id, is_pinned);
}

Future<xstd::Result<void>> store_content(std::int64_t message_id, std::optional<ai::api::Content> content) {
  auto connection = co_await chat_db::MAIN_DB.acquire();
  XCO_TRY(connection);
  co_return co_await chat_db::update_message_content(*connection, message_id, std::move(content));
}

// The value to store is captured at the call and not read again when the write runs. `caller` is
// the place in the public function, passed on in place of this helper's own.
void submit_is_pinned(const chat_db::WriteLanes& lanes, std::int64_t message_id, bool is_pinned, xlog::Location caller) {
  lanes.submit(
      {WriteSubject::MessageIsPinned, message_id}, [=] { return store_is_pinned(message_id, is_pinned); },
      Queued::Drop, caller);
}

// An unset flag counts as off: unset and false become true, true becomes false. Returns the new
// value, which is the one to be stored.
bool flip(std::optional<bool>& flag) {
  flag = !flag.value_or(false);
  return *flag;
}

// The entity of message `message_id` of thread `thread_id` of the open
// conversation's list, whatever the conversation's id.
std::optional<zuda::Entity<Message>> listed_message(const AIChatWindowState& window, std::int64_t thread_id,
                                                    std::int64_t message_id, const zuda::App& app) {
  const Thread* thread = window.conversation_entity.read(app).thread_vec_entity.entity_object(
      app, [&](const Thread& candidate) { return candidate.id == thread_id; });
  if (thread == nullptr) return std::nullopt;
  return thread->message_entity(message_id, app);
}

}  // namespace

// A thread the window does not know is left alone in the database too.
void delete_thread(std::int64_t thread_id, const WindowStateEntity& state, zuda::App& app) {
  const auto here = xlog::Location::current();
  const Thread* thread = state.read(app).thread(thread_id, app);
  if (thread == nullptr) return;
  // Collected before the thread leaves the list, as the contents are needed later to find the
  // files.
  std::vector<Message> messages;
  for (const auto& child : thread->message_vec_entity.entities(app)) messages.push_back(child.read(app));

  xruntime::spawn_runtime(app, delete_thread_then_files(thread_id, std::move(messages))).detach_and_log_err(app, here);

  state.update(app, [&](AIChatWindowState& window, zuda::Context<AIChatWindowState>&) {
    auto threads = window.conversation_entity.read(app).thread_vec_entity;
    detail::remove_where(threads, app, [&](const Thread& candidate) { return candidate.id == thread_id; });
    app.notify_entity(threads.entity().entity_id());
    // Bookmarks of the deleted thread go as well, or the list would keep entries whose messages no
    // longer exist.
    detail::remove_where(window.bookmarked_message_vec_entity, app,
                         [&](const Message& bookmarked) { return bookmarked.thread_id == thread_id; });
    window.threads_resizable_group.update(app, [](headless::resizable::ResizableGroup& group, auto&) {
      xai_chat::clear_panel_records(group);
    });
  });
}

void delete_message(std::int64_t thread_id, std::int64_t message_id, const WindowStateEntity& state, zuda::App& app) {
  const auto here = xlog::Location::current();
  const Thread* thread = state.read(app).thread(thread_id, app);
  if (thread == nullptr) return;
  auto messages = thread->message_vec_entity;
  // The same test by id serves for finding the message, for removing it from its thread and for
  // removing its bookmark.
  const auto is_it = [&](const Message& message) { return message.id == message_id; };
  const Message* message = messages.entity_object(app, is_it);
  if (message == nullptr) return;

  // Has to come before the removal: `message` points into the list's entity, and its content is
  // copied into the task here.
  xruntime::spawn_runtime(app, delete_message_then_files(message_id, message->content)).detach_and_log_err(app, here);

  // With its Remove event: a thread's lane keeps its list items in step
  // with the messages through the list's events alone.
  messages.remove_where(app, is_it);
  app.notify_entity(messages.entity().entity_id());
  // Removes nothing when the message was not bookmarked.
  detail::remove_where(state.read(app).bookmarked_message_vec_entity, app, is_it);
}

// Marks the message as ready and drops its task. The content that has arrived so far is not
// touched, and nothing is written to the database here.
void stop_generation(std::int64_t thread_id, std::int64_t message_id, const WindowStateEntity& state, zuda::App& app) {
  const AIChatWindowState& window = state.read(app);
  if (auto message = window.message_entity(thread_id, message_id, app)) {
    message->update(app, [](Message& stopped, zuda::Context<Message>&) { stopped.async_status = AsyncStatus::Ready; });
  }
  // Done even if the message was not found in the window, so that its task does not go on without
  // it.
  window.message_task_manager.update(
      app, [&](MessageTaskManager& tasks, zuda::Context<MessageTaskManager>&) { tasks.remove_task(message_id); });
}

// Turns a bookmark on or off, for messages of the open conversation only. If the message is not
// listed there, nothing is changed or stored.
void change_bookmarked_message(std::int64_t thread_id, std::int64_t message_id, const WindowStateEntity& state,
                               zuda::App& app) {
  const auto here = xlog::Location::current();
  const AIChatWindowState& window = state.read(app);
  auto bookmarks = window.bookmarked_message_vec_entity;
  const auto lanes = window.write_lanes;
  const auto message = listed_message(window, thread_id, message_id, app);
  if (!message) return;

  const bool is_pinned =
      message->update(app, [](Message& record, zuda::Context<Message>&) { return flip(record.is_pinned); });
  XLOG_DEBUG_T("lomira_ai_chat::xmodels::message::change_bookmarked_message", "message_id={}, is_pinned={}",
               message_id, is_pinned);
  if (is_pinned) {
    using List = zuda::model::VecEntityList<Message>;
    bookmarks.entity().update(app, [&](List& list, zuda::Context<List>& cx) {
      // The newest bookmark comes first. The list takes the thread's own entity and not a copy of
      // the message, so later changes to the message show in both places.
      list.entities.insert(list.entities.begin(), *message);
      // The insertion is made by hand, so the event has to be sent by hand too. Its index 0 must
      // match the position used above.
      cx.emit(zuda::model::VecEntityEvent<Message>{zuda::model::VecEntityEvent<Message>::Add{0, *message}});
    });
  } else {
    detail::remove_where(bookmarks, app, [&](const Message& record) { return record.id == message_id; });
  }
  submit_is_pinned(lanes, message_id, is_pinned, here);
}

// Sets the bookmark to off whatever it was, where change_bookmarked_message flips it. It also
// works for a message whose conversation is not open.
void delete_bookmarked_message(std::int64_t thread_id, std::int64_t message_id, const WindowStateEntity& state,
                               zuda::App& app) {
  const auto here = xlog::Location::current();
  const AIChatWindowState& window = state.read(app);
  auto bookmarks = window.bookmarked_message_vec_entity;
  const auto lanes = window.write_lanes;
  detail::remove_where(bookmarks, app, [&](const Message& record) { return record.id == message_id; });
  // As the open conversation shows it, and as a thread still being answered
  // keeps it for the next opening of its conversation (message_task.h).
  std::vector<zuda::Entity<Message>> shown;
  if (auto listed = listed_message(window, thread_id, message_id, app)) shown.push_back(std::move(*listed));
  const auto being_answered = window.message_task_manager.update(
      app, [](MessageTaskManager& tasks, zuda::Context<MessageTaskManager>&) { return tasks.threads_being_answered(); });
  for (const auto& thread : being_answered) {
    const Thread& kept = thread.read(app);
    if (kept.id != thread_id) continue;
    if (auto message = kept.message_entity(message_id, app)) shown.push_back(std::move(*message));
  }
  for (const auto& message : shown) {
    message.update(app, [](Message& record, zuda::Context<Message>&) { record.is_pinned = false; });
  }
  // Submitted even when no entity was found above, since the stored row still has to lose its
  // mark.
  submit_is_pinned(lanes, message_id, false, here);
}

// Replaces texts of a message, each pair giving a content index and its new text. Returns false if
// the message is not found, and true once the write has been submitted, which does not yet mean
// that it is stored.
bool save_message_texts(std::int64_t thread_id, std::int64_t message_id,
                        std::span<const std::pair<std::size_t, xstd::SharedString>> texts,
                        const WindowStateEntity& state, zuda::App& app) {
  const auto here = xlog::Location::current();
  const AIChatWindowState& window = state.read(app);
  const auto lanes = window.write_lanes;
  const auto message = window.message_entity(thread_id, message_id, app);
  if (!message) return false;

  // Copied after all the texts have been set, so a single write carries the whole edited content.
  std::optional<ai::api::Content> content =
      message->update(app, [&](Message& record, zuda::Context<Message>& cx) {
        for (const auto& [index, text] : texts) record.set_content_ix_text_(index, text);
        cx.notify();
        return record.content;
      });
  XLOG_TRACE_T("lomira_ai_chat::ai_chat::messages_section::actions_section::xedit_message_button",
               "message content={}", content ? fmt::format("Some({})", *content) : std::string("None"));
  // The closure holds its own copy of the content, so a later change to the entity does not alter
  // what this write stores.
  lanes.submit(
      {WriteSubject::Message, message_id}, [message_id, content] { return store_content(message_id, content); },
      Queued::Keep, here);
  return true;
}

}  // namespace lomira_ai_chat::xai_chat
