#include "lomira_ai_chat/xai_chat/conversation_lists.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "lomira_ai_chat/chat_db/conversation.h"
#include "lomira_ai_chat/chat_db/message.h"
#include "lomira_ai_chat/chat_db/prompt.h"
#include "lomira_ai_chat/chat_db/read_conversation.h"
#include "xlog/xlog.h"
#include "xruntime/spawn_runtime.h"
#include "xstd/co_try.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/app/weak_app.h"

namespace lomira_ai_chat::xai_chat {

namespace {

using xmodels::Conversation;
using xmodels::ConversationPreview;
using xmodels::Message;
using xmodels::Thread;
using zuda::WeakApp;
using zuda::future::Future;
using zuda::future::Task;

constexpr std::string_view kPreviewsTarget =
    "lomira_ai_chat::xai_chat::ai_chat_window_state::read_conversation_preview_vec_entity";
constexpr std::string_view kBookmarksTarget =
    "lomira_ai_chat::xai_chat::ai_chat_window_state::read_bookmarked_message_vec_entity";
constexpr std::string_view kPromptsTarget = "lomira_ai_chat::xapp::app_state::read_prompt_vec_entity";
constexpr std::string_view kThreadsTarget =
    "lomira_ai_chat::xai_chat::conversation::read_conversation_thread_vec_entity";

// Replaces `list` with what `read` yields, then notifies it.
template <typename T>
void replace_and_notify(zuda::model::VecEntity<T>& list, std::vector<T> records, zuda::App& app) {
  list.replace(std::move(records), app);
  app.notify_entity(list.entity().entity_id());
}

template <typename T>
Future<xstd::Result<void>> fill_list(Task<xstd::Result<std::vector<T>>> read, zuda::model::VecEntity<T> list,
                                     std::string_view target, std::string_view count_label, WeakApp app) {
  auto records = co_await std::move(read);
  XCO_TRY(records);
  XLOG_DEBUG_T(target, "{}{}", count_label, records->size());
  co_return app.update(
      [&](zuda::AppManager& manager) { replace_and_notify(list, std::move(*records), manager.app()); });
}

template <typename T>
Task<xstd::Result<void>> read_into(Future<xstd::Result<std::vector<T>>> query, zuda::model::VecEntity<T> list,
                                   std::string_view target, std::string_view count_label, zuda::App& app) {
  auto read = xruntime::spawn_runtime(app, std::move(query));
  return app.spawn([read = std::move(read), list = std::move(list), target, count_label](WeakApp weak) mutable {
    return fill_list(std::move(read), std::move(list), target, count_label, std::move(weak));
  });
}

// Whether a message of `threads` is a reply the program stopped under that
// this run has not told of yet: each is told once, at the first opening of
// its conversation; the reply itself keeps its note.
bool holds_untold_interrupted_reply(const std::vector<Thread>& threads, const zuda::App& app) {
  // The main thread's alone.
  static std::set<std::int64_t> told;
  bool untold = false;
  for (const Thread& thread : threads) {
    // The list's own handles, not copies: each copy would be counted.
    for (const auto& entity : thread.message_vec_entity.entity().read(app).entities) {
      const xmodels::Message& message = entity.read(app);
      if (message.was_interrupted && told.insert(message.id).second) untold = true;
    }
  }
  return untold;
}

// Replaces the thread list with `records`, each a new entity but a thread
// still being answered: that one goes in as it is, so its reply streams on
// into view and its stop reaches it. While its conversation is closed
// nothing changes such a thread but its replies (and the drawer's bookmark
// removals, which clear its flags too), so it holds all that its record
// does, and what the writes have not stored yet.
void show_threads(zuda::model::VecEntity<Thread>& list, std::vector<Thread> records,
                  const std::vector<zuda::Entity<Thread>>& being_answered, zuda::App& app) {
  list.clear(app);
  for (Thread& record : records) {
    const auto live = std::ranges::find_if(
        being_answered, [&](const zuda::Entity<Thread>& thread) { return thread.read(app).id == record.id; });
    if (live != being_answered.end()) {
      list.add_entity(*live, app);
    } else {
      list.add_entity_object(std::move(record), app);
    }
  }
  app.notify_entity(list.entity().entity_id());
}

Future<xstd::Result<void>> fill_threads(Task<xstd::Result<std::vector<Thread>>> read,
                                        zuda::Entity<Conversation> conversation,
                                        std::vector<zuda::Entity<Thread>> being_answered,
                                        zuda::Entity<headless::resizable::ResizableGroup> panels, zuda::Entity<Toaster> toaster,
                                        std::int64_t conversation_id, WeakApp app) {
  auto threads = co_await std::move(read);
  XCO_TRY(threads);
  XLOG_DEBUG_T(kThreadsTarget, "read_conversation_thread_vec_entity, threads.len={}", threads->size());
  auto replaced = app.update([&](zuda::AppManager& manager) {
    zuda::App& a = manager.app();
    const Conversation& open = conversation.read(a);
    // Another conversation was opened (or a new one begun) since: these
    // threads are not the ones shown.
    if (open.id != conversation_id) return false;
    if (holds_untold_interrupted_reply(*threads, a)) {
      toaster.update(a, [](Toaster& shown, zuda::Context<Toaster>& cx) {
        xtoaster(shown, xstd::SharedString(kInterruptedReplyText), cx);
      });
    }
    auto list = open.thread_vec_entity;
    show_threads(list, std::move(*threads), being_answered, a);
    return true;
  });
  XCO_TRY(replaced);
  if (!*replaced) {
    XLOG_DEBUG_T(kThreadsTarget, "read_conversation_thread_vec_entity, discarded, conversation_id={}",
                 conversation_id);
    co_return xstd::Result<void>();
  }
  co_return app.update_entity(panels, [](headless::resizable::ResizableGroup& group, auto&) {
    clear_panel_records(group);
  });
}

}  // namespace

Task<xstd::Result<void>> read_conversation_preview_vec_entity(const zuda::Entity<AIChatWindowState>& window_state,
                                                               zuda::App& app) {
  return read_into(chat_db::read_conversation_previews(), window_state.read(app).conversation_preview_vec_entity,
                   kPreviewsTarget, "read_conversation_preview_vec_entity, conversation_previews.len=", app);
}

Task<xstd::Result<void>> read_bookmarked_message_vec_entity(const zuda::Entity<AIChatWindowState>& window_state,
                                                             zuda::App& app) {
  return read_into(chat_db::read_pinned_messages(), window_state.read(app).bookmarked_message_vec_entity,
                   kBookmarksTarget, "read_bookmarked_message_vec_entity, pinned_messages.len=", app);
}

Task<xstd::Result<void>> read_prompt_vec_entity(const zuda::Entity<chat_app::AppState>& app_state, zuda::App& app) {
  return read_into(chat_db::read_prompts(), app_state.read(app).prompt_vec_entity, kPromptsTarget,
                   "read_prompt_vec_entity, prompts.len=", app);
}

Task<xstd::Result<void>> read_conversation_thread_vec_entity(std::int64_t conversation_id,
                                                              const zuda::Entity<AIChatWindowState>& window_state,
                                                              zuda::App& app) {
  const AIChatWindowState& window = window_state.read(app);
  auto conversation = window.conversation_entity;
  auto panels = window.threads_resizable_group;
  auto toaster = window.toaster;
  const auto preview = window.conversation_preview_vec_entity.entity(
      app, [&](const ConversationPreview& entry) { return entry.id == conversation_id; });
  if (!preview) return Task<xstd::Result<void>>::ready({});
  // Taken now: a reply that ends while the threads load leaves its thread
  // ahead of what the read finds.
  auto being_answered = window.message_task_manager.update(
      app, [](MessageTaskManager& tasks, zuda::Context<MessageTaskManager>&) { return tasks.threads_being_answered(); });
  std::erase_if(being_answered,
                [&](const zuda::Entity<Thread>& thread) { return thread.read(app).conversation_id != conversation_id; });
  const ConversationPreview opened = preview->read(app);
  conversation.update(app, [&](Conversation& open, zuda::Context<Conversation>&) {
    open.id = opened.id;
    open.name = opened.name;
    open.provider_id = opened.provider_id;
    open.is_temporary = opened.is_temporary.value_or(false);
    open.is_web_search_enabled = opened.is_web_search_enabled.value_or(false);
  });
  // The threads shown before leave now, not when the read ends: a send in
  // between must not store its messages in the other conversation.
  auto shown = conversation.read(app).thread_vec_entity;
  shown.clear(app);
  app.notify_entity(shown.entity().entity_id());
  auto read = chat_db::read_conversation_threads_messages(conversation_id, app);
  return app.spawn([read = std::move(read), conversation = std::move(conversation),
                    being_answered = std::move(being_answered), panels = std::move(panels),
                    toaster = std::move(toaster), conversation_id](WeakApp weak) mutable {
    return fill_threads(std::move(read), std::move(conversation), std::move(being_answered), std::move(panels),
                        std::move(toaster), conversation_id, std::move(weak));
  });
}

}  // namespace lomira_ai_chat::xai_chat
