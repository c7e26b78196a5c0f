/*
 * Stores a new conversation with its threads, or one more thread of an existing conversation, and
 * then brings the window's entities in line with the stored rows. Each operation starts its
 * database coroutine with spawn_runtime and awaits it in an app task, which changes entities
 * through a WeakApp. The transient conversation and thread hold the user's input: they supply the
 * settings of what is created, and on the button's path they are reset only after the stored
 * conversation has been opened. The button's path also adds the is_storing flag and a toast on
 * failure.
 */
#include "lomira_ai_chat/xai_chat/create_conversation.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/chat_db/store_conversation.h"
#include "lomira_ai_chat/chat_db/thread.h"
#include "lomira_ai_chat/xai_chat/conversation_lists.h"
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
using xmodels::TransientThread;
using zuda::WeakApp;
using zuda::future::Future;
using zuda::future::Task;

constexpr std::string_view kCreateTarget =
    "lomira_ai_chat::xai_chat::ai_chat_window_state::create_conversation_and_threads";
constexpr std::string_view kCreateThreadTarget = "lomira_ai_chat::xai_chat::ai_chat_window_state::create_thread";

// A switch that is on, or unset: previews never hold false.
std::optional<bool> when_on(bool flag) { return flag ? std::optional<bool>(true) : std::nullopt; }

// Taken from the transient conversation once, so that the stored row, the open conversation and
// the preview all get the same values even though the input changes in the meantime.
struct Switches {
  bool is_temporary;
  bool is_web_search_enabled;
};

// Takes the thread's settings by value, since it runs apart from the app and cannot read the
// entity.
Future<xstd::Result<chat_db::StoredConversation>> store(TransientThread thread, std::int64_t thread_count,
                                                    Switches switches) {
  XLOG_DEBUG_T(kCreateTarget, "create_conversation_and_thread, transient_thread={:?}", thread);
  co_return co_await chat_db::store_conversation_and_threads(std::move(thread), thread_count, switches.is_temporary,
                                                         switches.is_web_search_enabled);
}

// The stored conversation becomes the open one and the sidebar's first.
void open_stored(const chat_db::StoredConversation& stored, Switches switches,
                 const zuda::Entity<TransientThread>& transient_thread, const zuda::Entity<Conversation>& conversation,
                 zuda::model::VecEntity<ConversationPreview> previews, zuda::App& app) {
  // A copy, as it is used on while the app is changed below.
  const TransientThread settings = transient_thread.read(app);
  auto threads = conversation.read(app).thread_vec_entity;
  // The threads of the conversation open until now have to leave the list before the new ones are
  // added.
  threads.clear(app);
  // One thread for each stored id, in the stored order: ids 7 and 8 give two threads with the same
  // settings, each with an empty message list of its own.
  for (const std::int64_t thread_id : stored.thread_ids) {
    threads.add_entity_object(Thread{.id = thread_id,
                                     .conversation_id = stored.conversation_id,
                                     .message_vec_entity = zuda::model::VecEntity<Message>(app)}
                                  .set_from_transient_thread(settings),
                              app);
  }
  conversation.update(app, [&](Conversation& open, zuda::Context<Conversation>&) {
    open.id = stored.conversation_id;
    open.provider_id = settings.provider_id;
    open.is_temporary = switches.is_temporary;
    open.is_web_search_enabled = switches.is_web_search_enabled;
  });
  // The name stays unset, which is what lets show_title fill it in later: it leaves a preview that
  // has a name alone.
  previews.add_entity_object_first(
      ConversationPreview{.id = stored.conversation_id,
                          .name = std::nullopt,
                          .provider_id = settings.provider_id,
                          .is_pinned = std::nullopt,
                          .is_temporary = when_on(switches.is_temporary),
                          .is_web_search_enabled = when_on(switches.is_web_search_enabled)},
      app);
  app.notify_entity(previews.entity().entity_id());
}

// Resolves to the id of the stored conversation. If storing fails, the error is returned before
// any entity is changed and when_opened is not called.
Future<xstd::Result<std::int64_t>> open_when_stored(Task<xstd::Result<chat_db::StoredConversation>> storing,
                                                    Switches switches, zuda::Entity<TransientThread> transient_thread,
                                                    zuda::Entity<Conversation> conversation,
                                                    zuda::model::VecEntity<ConversationPreview> previews,
                                                    WhenOpened when_opened, WeakApp app) {
  auto stored = co_await std::move(storing);
  XCO_TRY(stored);
  XLOG_DEBUG_T(kCreateTarget, "conversation_id={}, thread_ids={}", stored->conversation_id, stored->thread_ids);
  // Gone with the application: the rows are stored all the same.
  [[maybe_unused]] auto opened = app.update([&](zuda::AppManager& manager) {
    open_stored(*stored, switches, transient_thread, conversation, previews, manager.app());
    // Called in the same update and after open_stored, so the callback finds the new conversation
    // already open. It may be empty.
    if (when_opened) when_opened(stored->conversation_id, manager.app());
  });
  co_return stored->conversation_id;
}

void set_storing(const zuda::Entity<TransientConversation>& transient, bool is_storing, zuda::App& app) {
  transient.update(app, [&](TransientConversation& input, zuda::Context<TransientConversation>&) {
    input.is_storing = is_storing;
  });
}

void toast(const zuda::Entity<Toaster>& toaster, std::string_view text, zuda::App& app) {
  toaster.update(app,
                 [&](Toaster& shown, zuda::Context<Toaster>& cx) { xtoaster(shown, xstd::SharedString(text), cx); });
}

}  // namespace

// Trouble reported by the database as a whole takes the place of the single error. Without it, an
// error "disk full" reads "Unable to create conversation: disk full".
std::string creation_failure(const xstd::Error& error) {
  if (auto trouble = chat_db::MAIN_DB.trouble()) return std::move(*trouble);
  return fmt::format("Unable to create conversation: {}", error.message());
}

namespace {

// Ends the button's creation. A failed creation is shown as a toast and not returned, so the only
// error that comes out of here is that of the update itself.
Future<xstd::Result<void>> follow_button(Task<xstd::Result<std::int64_t>> creating,
                                         zuda::Entity<AIChatWindowState> window_state, WeakApp app) {
  auto created = co_await std::move(creating);
  co_return app.update([&](zuda::AppManager& manager) {
    zuda::App& a = manager.app();
    const AIChatWindowState& window = window_state.read(a);
    // Cleared before the result is looked at, so that the button works again after a failure as
    // well as after a success.
    set_storing(window.transient_conversation_entity, false, a);
    if (!created) {
      toast(window.toaster, creation_failure(created.error()), a);
      return;
    }
    // Resets the transient thread, which open_stored reads. This order holds because `creating`
    // finishes only after open_stored has run.
    show_stored_conversation(window, a);
  });
}

// The limit on threads is enforced by the database call, not by the callers here. Its refusal
// comes back as an ordinary error, which show_new_thread tells from the others.
Future<xstd::Result<std::int64_t>> insert_thread(std::int64_t conversation_id, TransientThread thread) {
  XLOG_DEBUG_T(kCreateThreadTarget, "create_conversation_thread");
  auto connection = co_await chat_db::MAIN_DB.acquire();
  XCO_TRY(connection);
  co_return co_await chat_db::create_thread_below_limit(*connection, conversation_id, thread);
}

// Works in three steps: wait for the row, read the conversation's threads again, then adjust the
// tab and the panels. An error in any step ends the coroutine, and the steps after it do not run.
Future<xstd::Result<std::int64_t>> show_new_thread(Task<xstd::Result<std::int64_t>> inserting,
                                                   zuda::Entity<AIChatWindowState> window_state,
                                                   std::int64_t conversation_id, WeakApp app) {
  auto thread_id = co_await std::move(inserting);
  if (!thread_id) {
    // The limit is recognised by the text of the error, so the database call has to report exactly
    // kThreadLimitReached. Other errors raise no toast here and only go to the caller.
    if (thread_id.error().message() == chat_db::kThreadLimitReached) {
      auto shown = app.update([&](zuda::AppManager& manager) {
        toast(window_state.read(manager.app()).toaster, "Conversation is limited to a maximum of 3 threads",
              manager.app());
      });
      XCO_TRY(shown);
    }
    co_return std::unexpected(std::move(thread_id).error());
  }
  // The update only starts the reading and hands back its task. That task is awaited outside,
  // since the closure cannot suspend.
  auto reading = app.update([&](zuda::AppManager& manager) {
    return read_conversation_thread_vec_entity(conversation_id, window_state, manager.app());
  });
  XCO_TRY(reading);
  auto read_task = std::move(*reading);
  auto read = co_await std::move(read_task);
  XCO_TRY(read);
  // A second update, made only once the threads have been read, so that the tab does not change
  // when the reading fails.
  auto shown = app.update([&](zuda::AppManager& manager) {
    zuda::App& a = manager.app();
    const AIChatWindowState& window = window_state.read(a);
    window.content_tab.update(a, [](AIChatContentTab& tab, zuda::Context<AIChatContentTab>&) { tab.value = 2; });
    a.notify_entity(window.content_tab.entity_id());
    // Dropped after a thread is added, as delete_thread does after one is removed.
    window.threads_resizable_group.update(a, [](headless::resizable::ResizableGroup& group, auto&) {
      clear_panel_records(group);
    });
  });
  XCO_TRY(shown);
  co_return *thread_id;
}

}  // namespace

// Resolves to the new conversation's id once the window shows it. The input is left filled in,
// apart from is_temporary: resetting the rest is up to the caller, as show_stored_conversation
// does for the button.
Task<xstd::Result<std::int64_t>> create_conversation_and_threads(std::int64_t thread_count,
                                                                 const zuda::Entity<AIChatWindowState>& window_state,
                                                                 zuda::App& app, WhenOpened when_opened) {
  const AIChatWindowState& window = window_state.read(app);
  // The handles are copied out of the window because the task below outlives this call and the
  // reference to the window.
  auto previews = window.conversation_preview_vec_entity;
  auto conversation = window.conversation_entity;
  auto transient_conversation = window.transient_conversation_entity;
  auto transient_thread = window.transient_thread_entity;
  const TransientConversation& input = transient_conversation.read(app);
  // Has to come before the update below: `input` refers to the very entity that is changed there,
  // and is_temporary would read false afterwards.
  const Switches switches{.is_temporary = input.is_temporary, .is_web_search_enabled = input.is_web_search_enabled};
  // Off from now on, stored or not: the next new conversation is not
  // temporary unless the user says so again.
  transient_conversation.update(app, [](TransientConversation& changed, zuda::Context<TransientConversation>&) {
    changed.is_temporary = false;
  });
  // Larger requests are cut down to the limit without an error: with a limit of 3, a count of 5
  // becomes 3 and a count of 2 stays 2.
  const std::int64_t count = std::min(thread_count, chat_db::kMaxThreads);
  // The settings are read here, before transient_thread is moved into the task below.
  auto storing = xruntime::spawn_runtime(app, store(transient_thread.read(app), count, switches));
  return app.spawn([storing = std::move(storing), switches, transient_thread = std::move(transient_thread),
                    conversation = std::move(conversation), previews = std::move(previews),
                    when_opened = std::move(when_opened)](WeakApp weak) mutable {
    return open_when_stored(std::move(storing), switches, std::move(transient_thread), std::move(conversation),
                            std::move(previews), std::move(when_opened), std::move(weak));
  });
}

// The is_storing flag spans the time from the click to the end of storing. A further click in that
// time finds it set and gets a finished task, so one press does not create two conversations.
Task<xstd::Result<void>> create_conversation_and_threads_button_click(
    const zuda::Entity<AIChatWindowState>& window_state, zuda::App& app) {
  const auto transient = window_state.read(app).transient_conversation_entity;
  if (transient.read(app).is_storing) return Task<xstd::Result<void>>::ready({});
  // Set before the creation starts, and cleared by follow_button whatever the outcome.
  set_storing(transient, true, app);
  auto creating = create_conversation_and_threads(2, window_state, app);
  return app.spawn([creating = std::move(creating), window_state](WeakApp weak) mutable {
    return follow_button(std::move(creating), std::move(window_state), std::move(weak));
  });
}

// Clears what the user entered: the text, the web search switch and the attached files. The other
// two switches are dealt with elsewhere: is_temporary goes off when a creation starts, is_storing
// when it ends.
void reset_transient_conversation(const zuda::Entity<TransientConversation>& transient, zuda::App& app) {
  transient.update(app, [&](TransientConversation& input, zuda::Context<TransientConversation>&) {
    input.message_content.reset();
    input.is_web_search_enabled = false;
    input.file_path_vec_entity.clear(app);
  });
  app.notify_entity(transient.entity_id());
}

// Keeps the chosen provider and model for the next conversation and puts the thread's other
// settings back to their defaults.
void reset_transient_thread(const zuda::Entity<TransientThread>& transient, zuda::App& app) {
  transient.update(app, [](TransientThread& thread, zuda::Context<TransientThread>&) {
    // The new value is built in full before it is assigned, so the two fields can be moved out of
    // the same object that is then overwritten.
    thread = TransientThread{.provider_id = std::move(thread.provider_id), .model_id = std::move(thread.model_id)};
  });
  app.notify_entity(transient.entity_id());
}

// Turns the window from input to conversation. To be called after the stored conversation has been
// opened, because the settings that opening copies are reset here.
void show_stored_conversation(const AIChatWindowState& window, zuda::App& app) {
  reset_transient_conversation(window.transient_conversation_entity, app);
  reset_transient_thread(window.transient_thread_entity, app);
  window.conversation_input_animator.show_at_bottom(app);
  window.content_tab.update(app, [](AIChatContentTab& tab, zuda::Context<AIChatContentTab>&) { tab.value = 2; });
  app.notify_entity(window.content_tab.entity_id());
}

// Adds a thread to a stored conversation and resolves to its id. Unlike a new conversation, it
// takes provider and model from its arguments and not from the transient thread, which stays as it
// is.
Task<xstd::Result<std::int64_t>> create_thread(const zuda::Entity<AIChatWindowState>& window_state,
                                               std::int64_t conversation_id,
                                               std::optional<xstd::SharedString> provider_id,
                                               std::optional<xstd::SharedString> model_id, zuda::App& app) {
  // Only the provider and model: the new thread copies no other.
  TransientThread thread{.provider_id = std::move(provider_id), .model_id = std::move(model_id)};
  auto inserting = xruntime::spawn_runtime(app, insert_thread(conversation_id, std::move(thread)));
  return app.spawn([inserting = std::move(inserting), window_state, conversation_id](WeakApp weak) mutable {
    return show_new_thread(std::move(inserting), std::move(window_state), conversation_id, std::move(weak));
  });
}

}  // namespace lomira_ai_chat::xai_chat
