/*
 * Gives an unnamed conversation a title written by a language model from the last message of its
 * first thread. The work has two halves: request_title asks the model and stores the name without
 * touching an entity, and show_title then carries the stored name to the open conversation and its
 * preview. summarize_conversation_name checks on the app side whether there is anything to do and
 * starts both halves. ask_for_title is the way in for a coroutine that holds only a WeakApp.
 */
#include "lomira_ai_chat/xai_chat/conversation_title.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "ai/provider/response_stream.h"
#include "lomira_ai_chat/chat_db/conversation.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/xai/language_model/request_from_message.h"
#include "lomira_ai_chat/xai_chat/provider_model.h"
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

struct Title {
  xstd::SharedString name;
};

// Runtime: the request, the reply's text, the stored name; none when the
// conversation has a name by now (the user's, given while the title was
// asked for) or is gone.
Future<xstd::Result<std::optional<Title>>> request_title(ai::provider::Provider provider, ai::api::Request request,
                                          std::int64_t conversation_id) {
  auto opening = provider.request_stream_language(std::move(request));
  auto stream = co_await std::move(opening);
  XCO_TRY(stream);
  // The reply arrives in pieces, joined in order until the stream yields an empty item: "Trip "
  // and "to Rome" become "Trip to Rome". Content of a form other than text adds nothing.
  std::string answer;
  for (;;) {
    ai::provider::NextItem item = co_await stream->next();
    if (!item) break;
    // An error item does not spoil the title: reading goes on.
    if (!*item || !(*item)->content) continue;
    if (const auto* text = std::get_if<xstd::SharedString>(&(*item)->content->form())) answer += text->view();
  }
  Title title{.name = xstd::SharedString(xmodels::truncate_conversation_name(answer))};
  // Acquired only after the stream has been read out, so that no database connection is held while
  // the model answers.
  auto connection = co_await chat_db::MAIN_DB.acquire();
  XCO_TRY(connection);
  auto named = co_await chat_db::name_unnamed_conversation(*connection, conversation_id, std::string(title.name.view()));
  XCO_TRY(named);
  if (!*named) co_return std::nullopt;
  co_return title;
}

// Waits for request_title. Its error goes on to the caller, while an empty optional ends in
// success with the entities left as they are.
Future<xstd::Result<void>> show_title(Task<xstd::Result<std::optional<Title>>> titling, zuda::Entity<Conversation> conversation,
                                      zuda::model::VecEntity<ConversationPreview> previews,
                                      std::int64_t conversation_id, WeakApp app) {
  auto title = co_await std::move(titling);
  XCO_TRY(title);
  if (!*title) co_return xstd::Result<void>();
  const xstd::SharedString name = (*title)->name;
  // Gone with the application: the name is stored all the same.
  [[maybe_unused]] auto shown = app.update([&](zuda::AppManager& manager) {
    zuda::App& a = manager.app();
    // The open conversation may be another one by now: only its own
    // conversation takes the name. A name the user gave since the title
    // was stored (their rename is stored after it) is theirs to keep.
    const Conversation& open = conversation.read(a);
    if (open.id == conversation_id && !open.name) {
      conversation.update(a, [&](Conversation& named, zuda::Context<Conversation>&) { named.name = name; });
      a.notify_entity(conversation.entity_id());
    }
    // Looked up by id now and not before the request, since the list may have changed during the
    // wait. The preview is checked apart from the open conversation, so a conversation that is no
    // longer open still gets its name in the list.
    const auto preview =
        previews.entity(a, [&](const ConversationPreview& entry) { return entry.id == conversation_id; });
    if (preview && !preview->read(a).name) {
      preview->update(a, [&](ConversationPreview& entry, zuda::Context<ConversationPreview>&) { entry.name = name; });
      a.notify_entity(preview->entity_id());
    }
    a.notify_entity(previews.entity().entity_id());
  });
  co_return xstd::Result<void>();
}

}  // namespace

// Every unmet condition below returns a task that is already done and successful: having nothing
// to name is no error.
Task<xstd::Result<void>> summarize_conversation_name(std::int64_t conversation_id, std::int64_t thread_id,
                                                     const zuda::Entity<Conversation>& conversation,
                                                     const zuda::model::VecEntity<ConversationPreview>& previews,
                                                     const zuda::Entity<chat_app::AppState>& app_state, zuda::App& app) {
  auto nothing_to_do = [] { return Task<xstd::Result<void>>::ready({}); };
  // Only the first thread's reply names the conversation.
  const auto threads = conversation.read(app).thread_vec_entity.entities(app);
  if (threads.empty() || threads.front().read(app).id != thread_id) return nothing_to_do();
  const Thread& first = threads.front().read(app);

  const auto messages = first.message_vec_entity.entities(app);
  if (messages.empty()) return nothing_to_do();
  // The last message is taken for the reply, so the call belongs after the reply has been added to
  // the thread.
  const Message& reply = messages.back().read(app);
  if (!reply.content) return nothing_to_do();
  const xstd::SharedString text = reply.content->text();
  if (text.empty()) return nothing_to_do();

  const auto* offered =
      xai_chat::provider_model_from_app_state_entity(first.settings.provider_id, first.settings.model_id, app_state,
                                                     app);
  if (offered == nullptr || offered->model().as_language_model() == nullptr) return nothing_to_do();

  auto request = xai::language_model::request_from_new_message(
      xstd::SharedString(fmt::format("{}\n{}", kTitleInstruction, text.view())), offered->model().id());
  // The provider and the request are handed over by value, so the coroutine keeps no pointer into
  // the app state behind `offered`.
  auto titling = xruntime::spawn_runtime(app, request_title(offered->provider(), std::move(request), conversation_id));
  return app.spawn([titling = std::move(titling), conversation, previews, conversation_id](WeakApp weak) mutable {
    return show_title(std::move(titling), std::move(conversation), std::move(previews), conversation_id,
                      std::move(weak));
  });
}

// The request is taken by value and lives in the coroutine's frame, as the closure below refers to
// it.
Future<xstd::Result<void>> ask_for_title(TitleRequest request, WeakApp app) {
  auto summarizing = app.update([&](zuda::AppManager& manager) {
    return summarize_conversation_name(request.conversation_id, request.thread_id, request.conversation,
                                       request.previews, request.app_state, manager.app());
  });
  // Two results are nested here: the outer one fails when the update could not run, the inner one
  // is the task's own. The task is awaited outside the closure, which cannot suspend.
  XCO_TRY(summarizing);
  auto titling = std::move(*summarizing);
  co_return co_await std::move(titling);
}

}  // namespace lomira_ai_chat::xai_chat
