#include "lomira_ai_chat/xai_chat/conversation.h"

#include <optional>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/chat_db/message.h"
#include "lomira_ai_chat/xai/language_model/request_from_message.h"
#include "lomira_ai_chat/xai_chat/conversation_title.h"
#include "lomira_ai_chat/xai_chat/provider_model.h"
#include "xai_chat/reply_steps.h"
#include "xlog/result_ext.h"
#include "xlog/xlog.h"
#include "xstd/co_try.h"

namespace lomira_ai_chat::xai_chat {

namespace {

using xmodels::AsyncStatus;
using xmodels::Message;
using xmodels::Thread;
using zuda::WeakApp;
using zuda::future::Future;
using zuda::future::Task;

constexpr std::string_view kRegenerateLanguageTarget =
    "lomira_ai_chat::xai_chat::conversation::regenerate_language_model_message";
constexpr std::string_view kRegenerateImageTarget =
    "lomira_ai_chat::xai_chat::conversation::regenerate_image_model_message";

// ---- Regenerating a reply ---------------------------------------------------------

struct LanguageRegeneration {
  ReplyContext context;
  std::int64_t message_id;
  chat_db::ReplyMark mark;
  bool is_web_search_enabled;
  ai::provider::Provider provider;
  ai::api::Model model;
};

xstd::Error message_not_found(std::int64_t message_id) {
  return xstd::Error(fmt::format("Message not found, message_id={}", message_id));
}

// The stored content emptied and the new reply marked under way, together.
Future<xstd::Result<void>> clear_and_mark(chat_db::ReplyMark mark) {
  auto transaction = co_await chat_db::MAIN_DB.begin();
  XCO_TRY(transaction);
  auto cleared = co_await chat_db::update_message_content(*transaction, mark.message_id, std::nullopt);
  XCO_TRY(cleared);
  auto marked = co_await chat_db::mark_reply(*transaction, mark);
  XCO_TRY(marked);
  co_return co_await std::move(*transaction).commit();
}

// Clears the stored reply through the message's lane: a write of a reply
// stopped for this regeneration that is still under way lands before it,
// and one not yet started is dropped.
Future<xstd::Result<void>> clear_stored_reply(const chat_db::WriteLanes& lanes, chat_db::ReplyMark mark) {
  return lanes.write({chat_db::WriteSubject::Message, mark.message_id}, [mark] { return clear_and_mark(mark); },
                     chat_db::Queued::Drop);
}

// The history is the messages older than the regenerated one; the message
// is emptied in memory, then in its row, before the request is sent. The new
// reply streams into it as a send's does (read_stream).
Future<xstd::Result<std::int64_t>> regenerate_language_steps(LanguageRegeneration regeneration, WeakApp app) {
  const ReplyContext& context = regeneration.context;
  const auto& targets = context.targets;
  const std::int64_t message_id = regeneration.message_id;

  auto cleared = app.update([&](zuda::AppManager& manager) {
    zuda::App& a = manager.app();
    const auto message = targets.thread.read(a).message_entity(message_id, a);
    if (!message) {
      toast(targets.toaster, xstd::SharedString("Message not found"), a);
      return false;
    }
    // The old reply's provider id goes with its content: the new reply's
    // own id (or none) is stored with its items.
    message->update(a, [](Message& emptied, zuda::Context<Message>&) {
      emptied.content.reset();
      emptied.provider_message_id.reset();
    });
    a.notify_entity(targets.thread.entity_id());
    return true;
  });
  XCO_TRY(cleared);
  if (!*cleared) co_return std::unexpected(message_not_found(message_id));

  auto snapshot = app.update([&](zuda::AppManager& manager) {
    return request_snapshot(
        targets.thread.read(manager.app()), [&](const Message& message) { return message.id < message_id; },
        manager.app());
  });
  XCO_TRY(snapshot);
  ai::api::Request stored = xai::language_model::request_from_messages(
      snapshot->history, regeneration.model, regeneration.is_web_search_enabled, snapshot->settings);
  auto converting = xai::language_model::convert_request(context.runtime, std::move(stored));
  auto request = co_await std::move(converting);
  XCO_TRY(request);
  XLOG_TRACE_T(kRegenerateLanguageTarget, "message_id={}, request={:?}", message_id, *request);

  auto clearing = clear_stored_reply(targets.write_lanes, regeneration.mark);
  auto row_cleared = co_await std::move(clearing);
  XCO_TRY(row_cleared);

  auto opening =
      xruntime::spawn_runtime(context.runtime, open_stream(std::move(regeneration.provider), std::move(*request)));
  auto opened = co_await std::move(opening);
  XCO_TRY(opened);
  if (!opened->stream) {
    auto shown = toast_error(app, targets, opened->stream.error());
    XCO_TRY(shown);
    co_return context.thread_id;
  }
  auto reading = read_stream(std::move(regeneration.context), std::move(app), message_id, std::move(*opened->stream));
  auto read = co_await std::move(reading);
  if (read) XLOG_DEBUG_T(kRegenerateLanguageTarget, "response_stream completed");
  co_return read;
}

// A regeneration's chain: its steps, then step 7 whatever they ended with;
// its mark, if the steps wrote it, is cleared when the chain goes.
Future<xstd::Result<void>> regenerated(Future<xstd::Result<std::int64_t>> steps, zuda::Entity<Thread> thread,
                                       std::int64_t message_id, WeakApp app,
                                       [[maybe_unused]] ReplyUnderWay under_way) {
  auto completing = complete_after(std::move(steps), std::move(thread), message_id, std::move(app));
  auto completed = co_await std::move(completing);
  XCO_TRY(completed);
  co_return xstd::Result<void>();
}

Future<xstd::Result<void>> language_regeneration(LanguageRegeneration regeneration, WeakApp app) {
  auto thread = regeneration.context.targets.thread;
  const std::int64_t message_id = regeneration.message_id;
  ReplyUnderWay under_way(regeneration.context.targets.write_lanes, regeneration.mark);
  auto steps = regenerate_language_steps(std::move(regeneration), app);
  return regenerated(std::move(steps), std::move(thread), message_id, std::move(app), std::move(under_way));
}

// ---- Regenerating an image ----------------------------------------------------------

struct ImageRegeneration {
  ReplyContext context;
  std::int64_t message_id;
  chat_db::ReplyMark mark;
  xstd::SharedString model_id;
  ai::provider::Provider provider;
};

// The stored content of the nearest user message older than `message_id`,
// if it has one.
std::optional<ai::api::Content> earlier_prompt(const Thread& thread, std::int64_t message_id, const zuda::App& app) {
  const auto messages = thread.message_vec_entity.entities(app);
  for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
    const Message& message = it->read(app);
    if (message.role == ai::api::Role::User && message.id < message_id) return message.content;
  }
  return std::nullopt;
}

// The prompt is the nearest earlier user message's stored content, sent as
// it is stored; the old images' files stay where they are.
Future<xstd::Result<std::int64_t>> regenerate_image_steps(ImageRegeneration regeneration, WeakApp app) {
  const ReplyContext& context = regeneration.context;
  const auto& targets = context.targets;
  const std::int64_t message_id = regeneration.message_id;

  // The prompt is looked for before the message is emptied: without one the
  // old reply stays as it is.
  auto prompted = app.update([&](zuda::AppManager& manager) -> xstd::Result<ai::api::Content> {
    zuda::App& a = manager.app();
    const Thread& thread = targets.thread.read(a);
    const auto message = thread.message_entity(message_id, a);
    if (!message) {
      toast(targets.toaster, xstd::SharedString("Message not found"), a);
      return std::unexpected(message_not_found(message_id));
    }
    auto prompt = earlier_prompt(thread, message_id, a);
    if (!prompt) {
      toast(targets.toaster, xstd::SharedString("User message not found"), a);
      return std::unexpected(xstd::Error(fmt::format("User message not found, message_id={}", message_id)));
    }
    message->update(a, [](Message& emptied, zuda::Context<Message>&) { emptied.content.reset(); });
    a.notify_entity(targets.thread.entity_id());
    return std::move(*prompt);
  });
  XCO_TRY(prompted);
  XCO_TRY(*prompted);
  ai::api::ImageRequest request;
  request.model_id = regeneration.model_id;
  request.content = std::move(**prompted);
  request.n = 1;
  request.size = xstd::SharedString("1024x1024");
  XLOG_TRACE_T(kRegenerateImageTarget, "message_id={}, request={:?}", message_id, request);

  auto clearing = clear_stored_reply(targets.write_lanes, regeneration.mark);
  auto row_cleared = co_await std::move(clearing);
  XCO_TRY(row_cleared);

  auto generating = xruntime::spawn_runtime(
      context.runtime, generate_image(std::move(regeneration.provider), std::move(request), context.client));
  auto generated = co_await std::move(generating);
  XCO_TRY(generated);

  xlog::log_on_error(app.update([&](zuda::AppManager& manager) {
    zuda::App& a = manager.app();
    const auto message = targets.thread.read(a).message_entity(message_id, a);
    if (!message) return;  // deleted meanwhile: neither shown nor stored
    message->update(a, [&](Message& assistant, zuda::Context<Message>&) {
      assistant.content = generated->content;
      assistant.provider_message_id = generated->provider_message_id;
    });
    a.notify_entity(targets.thread.entity_id());
    // Stored on its own (a stop from now on does not undo it), with the new
    // reply's provider message id, as a send stores it.
    submit_reply(targets.write_lanes, message_id,
                 StoredReply{.content = generated->content,
                             .provider_message_id = generated->provider_message_id,
                             .with_provider_message_id = true});
  }));
  co_return context.thread_id;
}

Future<xstd::Result<void>> image_regeneration(ImageRegeneration regeneration, WeakApp app) {
  auto thread = regeneration.context.targets.thread;
  const std::int64_t message_id = regeneration.message_id;
  ReplyUnderWay under_way(regeneration.context.targets.write_lanes, regeneration.mark);
  auto steps = regenerate_image_steps(std::move(regeneration), app);
  return regenerated(std::move(steps), std::move(thread), message_id, std::move(app), std::move(under_way));
}

// The registered task of a regeneration: the chain itself (one task, so a
// stop before its first step leaves everything as it was), its error, which
// nobody else reads, logged once.
Future<xstd::Result<void>> log_failure(Future<xstd::Result<void>> regeneration) {
  const auto here = xlog::Location::current();
  auto outcome = co_await std::move(regeneration);
  if (!outcome) xlog::log_error_with_caller(here, xlog::error_report(outcome.error()));
  co_return outcome;
}

// The regeneration, then, once it has completed, the title it makes possible.
Future<xstd::Result<void>> then_title(Future<xstd::Result<void>> regeneration,
                                      std::optional<TitleRequest> untitled, WeakApp app) {
  auto regenerated = co_await std::move(regeneration);
  if (!regenerated || !untitled) co_return regenerated;
  co_return co_await ask_for_title(std::move(*untitled), std::move(app));
}

// A title is asked for after the regeneration of an unnamed conversation's
// first reply when an earlier run stopped under that reply: the answer its
// first send's title would have come from. (A first reply stopped in this
// run took its title with it, as the user chose.)
std::optional<TitleRequest> untitled(std::int64_t message_id, const Thread& thread, const AIChatWindowState& window,
                                     const zuda::Entity<chat_app::AppState>& app_state, const zuda::App& app) {
  const xmodels::Conversation& conversation = window.conversation_entity.read(app);
  if (conversation.name) return std::nullopt;
  const auto messages = thread.message_vec_entity.entities(app);
  if (messages.size() < 2 || messages[1].read(app).id != message_id || !messages[1].read(app).was_interrupted) {
    return std::nullopt;
  }
  return TitleRequest{.conversation_id = conversation.id,
                      .thread_id = thread.id,
                      .conversation = window.conversation_entity,
                      .previews = window.conversation_preview_vec_entity,
                      .app_state = app_state};
}


LanguageRegeneration language_regeneration_of(std::int64_t message_id, bool is_web_search_enabled,
                                              const ai::provider::Provider& provider, const ai::api::Model& model,
                                              ReplyTargets targets, zuda::App& app) {
  const std::int64_t thread_id = targets.thread.read(app).id;
  return LanguageRegeneration{
      .context = reply_context(thread_id, UserInput{}, MessageTaskId{}, std::move(targets), kRegenerateLanguageTarget,
                               app),
      .message_id = message_id,
      .mark = chat_db::ReplyMark::next(message_id),
      .is_web_search_enabled = is_web_search_enabled,
      .provider = provider,
      .model = model,
  };
}

ImageRegeneration image_regeneration_of(std::int64_t message_id, xstd::SharedString model_id,
                                        const ai::provider::Provider& provider, ReplyTargets targets,
                                        zuda::App& app) {
  const std::int64_t thread_id = targets.thread.read(app).id;
  return ImageRegeneration{
      .context = reply_context(thread_id, UserInput{}, MessageTaskId{}, std::move(targets), kRegenerateImageTarget,
                               app),
      .message_id = message_id,
      .mark = chat_db::ReplyMark::next(message_id),
      .model_id = std::move(model_id),
      .provider = provider,
  };
}

}  // namespace

zuda::future::Task<xstd::Result<void>> regenerate_language_model_message(std::int64_t message_id,
                                                                         bool is_web_search_enabled,
                                                                         const ai::provider::Provider& provider,
                                                                         const ai::api::Model& model,
                                                                         ReplyTargets targets, zuda::App& app) {
  auto regeneration =
      language_regeneration_of(message_id, is_web_search_enabled, provider, model, std::move(targets), app);
  return app.spawn([regeneration = std::move(regeneration)](WeakApp weak) mutable {
    return language_regeneration(std::move(regeneration), std::move(weak));
  });
}

zuda::future::Task<xstd::Result<void>> regenerate_image_model_message(std::int64_t message_id,
                                                                      xstd::SharedString model_id,
                                                                      const ai::provider::Provider& provider,
                                                                      ReplyTargets targets, zuda::App& app) {
  auto regeneration = image_regeneration_of(message_id, std::move(model_id), provider, std::move(targets), app);
  return app.spawn([regeneration = std::move(regeneration)](WeakApp weak) mutable {
    return image_regeneration(std::move(regeneration), std::move(weak));
  });
}

void regenerate_message(std::int64_t message_id, const zuda::Entity<Thread>& thread,
                        const zuda::Entity<AIChatWindowState>& window_state,
                        const zuda::Entity<chat_app::AppState>& app_state, zuda::App& app) {
  const AIChatWindowState& window = window_state.read(app);
  const auto registry = window.message_task_manager;
  const bool is_web_search_enabled = window.conversation_entity.read(app).is_web_search_enabled;
  const Thread& regenerating = thread.read(app);
  const std::int64_t thread_id = regenerating.id;
  const auto* offered =
      xai_chat::provider_model_from_app_state_entity(regenerating.settings.provider_id,
                                                     regenerating.settings.model_id, app_state, app);
  if (offered == nullptr) {
    toast(window.toaster, xstd::SharedString("Please select a model"), app);
    return;
  }
  const ai::provider::Provider provider = offered->provider();
  const ai::api::Model model = offered->model();
  const auto message = window.message_entity(thread_id, message_id, app);
  if (!message) {
    toast(window.toaster, xstd::SharedString("Message not found"), app);
    return;
  }

  // A reply (or an earlier regeneration) still running for this message is
  // stopped first: one chain at a time writes a message.
  registry.update(app, [&](MessageTaskManager& tasks, zuda::Context<MessageTaskManager>&) {
    tasks.remove_task(message_id);
  });
  auto title = untitled(message_id, thread.read(app), window, app_state, app);
  message->update(app, [](Message& awaiting, zuda::Context<Message>&) {
    awaiting.async_status = AsyncStatus::Awaiting;
    awaiting.was_interrupted = false;  // the new reply replaces the one cut short
  });

  const MessageTaskId key = registry.read(app).message_task_id();
  auto targets = reply_targets(window, thread, model.name());
  MessageTask waiting =
      model.as_language_model() != nullptr
          ? app.spawn([regeneration = language_regeneration_of(message_id, is_web_search_enabled, provider, model,
                                                               std::move(targets), app),
                       title = std::move(title)](WeakApp weak) mutable {
              auto regenerating = log_failure(language_regeneration(std::move(regeneration), weak));
              return then_title(std::move(regenerating), std::move(title), std::move(weak));
            })
          : app.spawn([regeneration = image_regeneration_of(message_id, model.id(), provider, std::move(targets), app)](
                          WeakApp weak) mutable {
              return log_failure(image_regeneration(std::move(regeneration), std::move(weak)));
            });
  registry.update(app, [&](MessageTaskManager& tasks, zuda::Context<MessageTaskManager>&) {
    tasks.insert_message_task_id(message_id, key);
    tasks.insert_task(key, std::move(waiting), thread.downgrade());
  });
}

void regenerate_message_button_click(std::int64_t thread_id, std::int64_t message_id,
                                     const zuda::Entity<AIChatWindowState>& window_state,
                                     const zuda::Entity<chat_app::AppState>& app_state, zuda::App& app) {
  const xmodels::Conversation& conversation = window_state.read(app).conversation_entity.read(app);
  if (conversation.id == 0) return;
  const auto thread =
      conversation.thread_vec_entity.entity(app, [&](const Thread& listed) { return listed.id == thread_id; });
  if (thread) regenerate_message(message_id, *thread, window_state, app_state, app);
}

}  // namespace lomira_ai_chat::xai_chat
