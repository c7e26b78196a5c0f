/*
 * Changes conversations both in the window's lists and in the database. Flag changes show at once
 * and are then stored through write lanes keyed by subject and conversation. A deletion takes the
 * preview out at once and leaves the rest to a chain of tasks: read the threads, drop their
 * bookmarks, delete the row, remove the files. Deleting the temporary conversations first reads
 * their ids, then sends each one but the open conversation through that same chain.
 */
#include "lomira_ai_chat/xai_chat/conversation_operations.h"

#include <fmt/ranges.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "list_edits.h"
#include "lomira_ai_chat/chat_db/conversation.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/chat_db/read_conversation.h"
#include "lomira_ai_chat/xai_chat/content_files.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "xlog/result_ext.h"
#include "xlog/xlog.h"
#include "xruntime/spawn_runtime.h"
#include "xstd/co_try.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/app/weak_app.h"

namespace lomira_ai_chat::xai_chat {

using xmodels::Conversation;
using xmodels::ConversationPreview;
using xmodels::Message;
using xmodels::Thread;
using chat_db::Queued;
using chat_db::WriteSubject;
using zuda::future::Future;
using zuda::future::Task;

namespace {

using FlagStatement = Future<xstd::Result<void>> (*)(xdb::Queries, std::int64_t, bool);

// Everything is taken by value because the write runs after the caller has returned. A failure to
// get a connection ends it before the statement and becomes the result.
Future<xstd::Result<void>> store_flag(FlagStatement statement, std::int64_t conversation_id, bool flag) {
  auto connection = co_await chat_db::MAIN_DB.acquire();
  XCO_TRY(connection);
  co_return co_await statement(*connection, conversation_id, flag);
}

void submit_flag(const chat_db::WriteLanes& lanes, WriteSubject subject, FlagStatement statement,
                 std::int64_t conversation_id, bool flag, xlog::Location caller) {
  // The key joins subject and conversation, so a pin and a web search switch of one conversation
  // do not share a key. Each write stores the full value and not a toggle, so of on, off, on the
  // last alone decides what must be stored.
  lanes.submit(
      {subject, conversation_id}, [=] { return store_flag(statement, conversation_id, flag); }, Queued::Drop,
      caller);
}

bool has_id(const ConversationPreview& preview, std::int64_t id) { return preview.id == id; }

// The two switches of the open conversation: the same steps on another field.
void update_conversation_flag(std::int64_t conversation_id, bool value, const WindowStateEntity& state,
                              zuda::App& app, bool Conversation::*open_field,
                              std::optional<bool> ConversationPreview::*preview_field, WriteSubject subject,
                              FlagStatement statement, xlog::Location caller) {
  // The handles are copied out first, since this reference points into state that the app owns and
  // the updates below go through that app.
  const AIChatWindowState& window = state.read(app);
  auto previews = window.conversation_preview_vec_entity;
  auto conversation = window.conversation_entity;
  const auto lanes = window.write_lanes;
  const auto preview =
      previews.entity(app, [&](const ConversationPreview& preview) { return has_id(preview, conversation_id); });
  // The id is not compared with that of the open conversation, so callers must pass the open one's
  // id; another would set the flag on the wrong conversation.
  conversation.update(app, [&](Conversation& open, zuda::Context<Conversation>&) { open.*open_field = value; });
  submit_flag(lanes, subject, statement, conversation_id, value, caller);
  // A conversation without a preview still has its flag set and stored; there is just no list
  // entry to change.
  if (preview) {
    preview->update(app,
                    [&](ConversationPreview& entry, zuda::Context<ConversationPreview>&) { entry.*preview_field = value; });
    // The update above concerns the entry's own entity, so the list is notified separately for
    // those who watch it.
    app.notify_entity(previews.entity().entity_id());
  }
}

// The continuation of a deletion's thread read: the bookmarks of those
// threads leave the bookmark list, unannounced.
Future<xstd::Result<void>> drop_bookmarks_of_threads(Task<xstd::Result<std::vector<Thread>>> read,
                                                     zuda::model::VecEntity<Message> bookmarks, zuda::WeakApp app) {
  auto threads = co_await std::move(read);
  XCO_TRY(threads);
  // Bookmarks are matched by thread: with threads 4 and 7 read, a bookmark of thread 7 goes and
  // one of thread 9 stays. No threads means nothing is removed.
  std::vector<std::int64_t> thread_ids;
  thread_ids.reserve(threads->size());
  for (const Thread& thread : *threads) thread_ids.push_back(thread.id);
  co_return app.update([&](zuda::AppManager& manager) {
    detail::remove_where(bookmarks, manager.app(), [&](const Message& message) {
      return std::find(thread_ids.begin(), thread_ids.end(), message.thread_id) != thread_ids.end();
    });
  });
}

// After the row is gone: the files its messages named.
Future<xstd::Result<void>> remove_files_after(Task<xstd::Result<std::vector<xstd::SharedString>>> deleted) {
  auto paths = co_await std::move(deleted);
  // If the deletion failed, the function ends here and the files stay, since the messages naming
  // them may still be stored.
  XCO_TRY(paths);
  co_await delete_files(std::move(*paths));
  co_return xstd::Result<void>();
}

// The continuation of the temporary-id read. The conversation open by then
// stays: every caller has switched the view in the update that started the
// deletion, so it is the one the user goes to (a temporary one opened from
// the sidebar), and it goes when the user leaves it.
Future<xstd::Result<void>> delete_listed(Task<xstd::Result<std::vector<std::int64_t>>> read, WindowStateEntity state,
                                         zuda::WeakApp app) {
  auto ids = co_await std::move(read);
  XCO_TRY(ids);
  XLOG_DEBUG_T("lomira_ai_chat::xmodels::conversation::delete_temporary_conversations",
               "temporary_conversation_ids={}", *ids);
  // Holds the ids by reference, so it sees the list as it stands when called, after the open
  // conversation has been taken out.
  const auto listed = [&](const ConversationPreview& preview) {
    return std::find(ids->begin(), ids->end(), preview.id) != ids->end();
  };
  xlog::log_on_error(app.update([&](zuda::AppManager& manager) {
    zuda::App& a = manager.app();
    const AIChatWindowState& window = state.read(a);
    // Must come before the removal below, or the open conversation would lose its preview. With
    // ids 3, 5 and 8 and 5 open, 3 and 8 are left for both the list and the deletions.
    std::erase(*ids, window.conversation_entity.read(a).id);
    detail::remove_where(window.conversation_preview_vec_entity, a, listed);
  }));
  // The previews are already gone, so delete_conversation finds none to remove, but it still
  // notifies the list and starts the stored deletion. Each id has its own update, and an error is
  // logged without stopping the others.
  for (const std::int64_t id : *ids) {
    xlog::log_on_error(app.update([&](zuda::AppManager& manager) { delete_conversation(id, state, manager.app()); }));
  }
  co_return xstd::Result<void>();
}

}  // namespace

void change_conversation_is_pinned(std::int64_t conversation_id, const WindowStateEntity& state, zuda::App& app) {
  // Taken here so that a failed write is reported under this function and not under the shared
  // helper.
  const auto here = xlog::Location::current();
  const AIChatWindowState& window = state.read(app);
  auto previews = window.conversation_preview_vec_entity;
  const auto lanes = window.write_lanes;
  const auto preview =
      previews.entity(app, [&](const ConversationPreview& preview) { return has_id(preview, conversation_id); });
  // The new value is derived from the preview, so without one there is nothing to toggle or store.
  if (!preview) return;
  const bool is_pinned = preview->update(app, [](ConversationPreview& entry, zuda::Context<ConversationPreview>&) {
    // An unset flag counts as not pinned, so the first change pins. The value is returned so that
    // the one stored is the one shown.
    entry.is_pinned = !entry.is_pinned.value_or(false);
    return *entry.is_pinned;
  });
  app.notify_entity(previews.entity().entity_id());
  submit_flag(lanes, WriteSubject::ConversationIsPinned, &chat_db::update_conversation_is_pinned, conversation_id,
              is_pinned, here);
}

void update_conversation_is_temporary(std::int64_t conversation_id, bool is_temporary, const WindowStateEntity& state,
                                      zuda::App& app) {
  update_conversation_flag(conversation_id, is_temporary, state, app, &Conversation::is_temporary,
                           &ConversationPreview::is_temporary, WriteSubject::ConversationIsTemporary,
                           &chat_db::update_conversation_is_temporary, xlog::Location::current());
}

void update_conversation_is_web_search_enabled(std::int64_t conversation_id, bool is_web_search_enabled,
                                               const WindowStateEntity& state, zuda::App& app) {
  update_conversation_flag(conversation_id, is_web_search_enabled, state, app, &Conversation::is_web_search_enabled,
                           &ConversationPreview::is_web_search_enabled,
                           WriteSubject::ConversationIsWebSearchEnabled,
                           &chat_db::update_conversation_is_web_search_enabled, xlog::Location::current());
}

// Does not touch the open conversation, so a caller deleting that one has to switch the view
// itself. The function returns while the stored deletion is still under way.
void delete_conversation(std::int64_t conversation_id, const WindowStateEntity& state, zuda::App& app) {
  const auto here = xlog::Location::current();
  const AIChatWindowState& window = state.read(app);
  auto previews = window.conversation_preview_vec_entity;
  auto bookmarks = window.bookmarked_message_vec_entity;

  // Started ahead of the deletion, because the threads tell which bookmarks to drop and could not
  // be read once the row is gone.
  auto read = chat_db::read_conversation_threads_messages(conversation_id, app);
  auto dropped = app.spawn([read = std::move(read), bookmarks = std::move(bookmarks)](zuda::WeakApp weak) mutable {
    return drop_bookmarks_of_threads(std::move(read), std::move(bookmarks), std::move(weak));
  });
  // Takes the bookmark task as its predecessor, which puts the read and the bookmark removal ahead
  // of the row's deletion.
  auto deleted = chat_db::delete_conversation_after(std::move(dropped), conversation_id, app);
  // The last link of the chain is detached so that it outlives this call; errors passed along to
  // it are logged here.
  xruntime::spawn_runtime(app, remove_files_after(std::move(deleted))).detach_and_log_err(app, here);

  // The preview leaves without waiting for the database, so the list responds at once.
  detail::remove_where(previews, app, [&](const ConversationPreview& preview) { return has_id(preview, conversation_id); });
  app.notify_entity(previews.entity().entity_id());
}

void delete_temporary_conversations(const WindowStateEntity& state, zuda::App& app) {
  const auto here = xlog::Location::current();
  auto read = xruntime::spawn_runtime(app, chat_db::read_temporary_conversation_ids());
  // The state handle is copied into the task, since the caller's reference may be gone by the time
  // the ids arrive.
  auto deleted = app.spawn([read = std::move(read), state](zuda::WeakApp weak) mutable {
    return delete_listed(std::move(read), std::move(state), std::move(weak));
  });
  std::move(deleted).detach_and_log_err(app, here);
}

}  // namespace lomira_ai_chat::xai_chat
