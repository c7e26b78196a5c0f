#include "lomira_ai_chat/xai_chat/conversation.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "ai/provider/response_stream.h"
#include "http_client/app_client.h"
#include "lomira_ai_chat/paths.h"
#include "lomira_ai_chat/xai/content.h"
#include "lomira_ai_chat/xai/language_model/request_from_message.h"
#include "lomira_ai_chat/xai/response/compute_response_content.h"
#include "lomira_ai_chat/xai_chat/conversation_title.h"
#include "lomira_ai_chat/xai_chat/create_conversation.h"
#include "lomira_ai_chat/xdb/main_db.h"
#include "lomira_ai_chat/xdb/message.h"
#include "lomira_ai_chat/xmodels/provider_model.h"
#include "xlog/result_ext.h"
#include "xlog/xlog.h"
#include "xruntime/runtime.h"
#include "xruntime/spawn_runtime.h"
#include "xstd/white_space.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/app/weak_app.h"

namespace lomira_ai_chat::xai_chat {

namespace {

namespace fs = std::filesystem;
using ai::provider::NextItem;
using ai::provider::ResponseStream;
using xmodels::AsyncStatus;
using xmodels::Message;
using xmodels::Thread;
using zuda::WeakApp;
using zuda::future::Future;
using zuda::future::Task;

constexpr std::string_view kTarget = "lomira_ai_chat::xai_chat::conversation::send_conversation_threads_message";
constexpr std::string_view kLanguageTarget = "lomira_ai_chat::xai_chat::conversation::send_language_model_message";
constexpr std::string_view kImageTarget = "lomira_ai_chat::xai_chat::conversation::send_image_model_message";
constexpr std::string_view kThreadTarget = "lomira_ai_chat::xai_chat::thread::add_user_assistant_messages";
constexpr std::string_view kStartTarget = "lomira_ai_chat::xai_chat::conversation::start_conversation";
constexpr std::string_view kRegenerateLanguageTarget =
    "lomira_ai_chat::xai_chat::conversation::regenerate_language_model_message";
constexpr std::string_view kRegenerateImageTarget =
    "lomira_ai_chat::xai_chat::conversation::regenerate_image_model_message";

using Reply = Task<xstd::Result<std::int64_t>>;

// ---- Hops to the runtime ----------------------------------------------------

template <typename T>
using Slot = std::shared_ptr<std::optional<T>>;

// The runtime task leaves its output in a slot instead of yielding it: see
// join_all.h for why.
template <typename T>
Future<void> run_into_slot(Future<T> future, Slot<T> slot) {
  T output = co_await std::move(future);
  slot->emplace(std::move(output));
}

std::monostate cancelled_by_runtime() { return {}; }

// Runs `future` on the runtime and yields its output where it is awaited
// (an xstd::Result output comes as it is). Dropping the awaiting future
// aborts the runtime task; a task the runtime cancelled (shutdown) yields
// kTaskCancelled.
template <typename T>
Future<xruntime::SpawnResult<T>> on_runtime(xruntime::Handle runtime, Future<T> future) {
  auto slot = std::make_shared<std::optional<T>>();
  auto task = runtime.spawn_task(run_into_slot(std::move(future), slot), &cancelled_by_runtime);
  co_await std::move(task);
  if (!*slot) co_return std::unexpected(xstd::Error(std::string(xruntime::kTaskCancelled)));
  co_return std::move(**slot);
}

// ---- Entity steps (main thread, inside one update) --------------------------

void toast(const zuda::Entity<Toaster>& toaster, xstd::SharedString text, zuda::App& app) {
  toaster.update(app, [&](Toaster& shown, zuda::Context<Toaster>& cx) { xtoaster(shown, std::move(text), cx); });
}

// The outermost message of `error`, as a toast.
xstd::Result<void> toast_error(const WeakApp& app, const zuda::Entity<Toaster>& toaster, const xstd::Error& error) {
  return app.update_entity(toaster, [&](Toaster& shown, zuda::Context<Toaster>& cx) {
    xtoaster(shown, xstd::SharedString(error.message()), cx);
  });
}

void add_user_assistant_messages(const Thread& thread, const MessageIds& ids, ai::api::Content user_content,
                                 zuda::App& app) {
  XLOG_DEBUG_T(kThreadTarget, "add_user_assistant_messages, user_message_id={}, assistant_message_id={}",
               ids.user_message_id, ids.assistant_message_id);
  auto messages = thread.message_vec_entity;
  messages.add_entity_object(Message{.id = ids.user_message_id,
                                     .thread_id = thread.id,
                                     .role = ai::api::Role::User,
                                     .content = std::move(user_content),
                                     .async_status = AsyncStatus::Ready},
                             app);
  messages.add_entity_object(Message{.id = ids.assistant_message_id,
                                     .thread_id = thread.id,
                                     .role = ai::api::Role::Assistant,
                                     .async_status = AsyncStatus::Awaiting},
                             app);
}

// Updates message `message_id` of the thread, if it is still there, and
// notifies the thread so its views see the change.
template <typename F>
xstd::Result<void> update_message(const WeakApp& app, const zuda::Entity<Thread>& thread, std::int64_t message_id,
                                  F change) {
  return app.update([&](zuda::AppManager& manager) {
    zuda::App& a = manager.app();
    const auto message = thread.read(a).message_entity(message_id, a);
    if (!message) return;
    message->update(a, [&](Message& changed, zuda::Context<Message>&) { change(changed); });
    a.notify_entity(thread.entity_id());
  });
}

// ---- Stored writes (runtime) ------------------------------------------------

struct StoredReply {
  std::optional<ai::api::Content> content;
  std::optional<xstd::SharedString> provider_message_id;
  // The end of a stream writes the content alone.
  bool with_provider_message_id = true;
};

Future<xstd::Result<void>> store_reply(std::int64_t message_id, StoredReply reply) {
  auto connection = co_await xdb::MAIN_DB.acquire();
  if (!connection) co_return std::unexpected(std::move(connection).error());
  auto content = co_await xdb::update_message_content(*connection, message_id, reply.content);
  if (!content || !reply.with_provider_message_id) co_return content;
  co_return co_await xdb::update_message_provider_message_id(*connection, message_id,
                                                             std::move(reply.provider_message_id));
}

// The write of `reply` through the message's lane, awaited by the caller.
Future<xstd::Result<void>> write_reply(const xdb::WriteLanes& lanes, std::int64_t message_id, StoredReply reply,
                                       xdb::Queued queued = xdb::Queued::Keep) {
  return lanes.write({xdb::WriteSubject::Message, message_id},
                     [message_id, reply = std::move(reply)] { return store_reply(message_id, reply); }, queued);
}

// As write_reply, for a store nobody waits for (a failure is logged): still
// in the message's lane, so a later regeneration's clear lands after it.
void submit_reply(const xdb::WriteLanes& lanes, std::int64_t message_id, StoredReply reply) {
  lanes.submit({xdb::WriteSubject::Message, message_id},
               [message_id, reply = std::move(reply)] { return store_reply(message_id, reply); });
}

// ---- The opening of every reply -----------------------------------------------

// What every kind of reply reaches (a regeneration has no input and no key
// of its own: its caller maps the message).
struct ReplyContext {
  std::int64_t thread_id;
  UserInput input;
  MessageTaskId task_id;
  ReplyTargets targets;
  xruntime::Handle runtime;
  std::shared_ptr<http_client::HttpClient> client;
  // Where the stream's items are logged.
  std::string_view log_target;
};

// Steps 1 to 3: the two rows; the assistant message mapped to the reply's
// task and both messages shown; the user content computed on the runtime and
// put on the user message. `assistant_id` is set once the messages exist.
Future<xstd::Result<UserAssistantMessages>> open_exchange(const ReplyContext& reply, WeakApp& app,
                                                          std::optional<std::int64_t>& assistant_id) {
  const auto& targets = reply.targets;

  auto creating = on_runtime(reply.runtime, create_user_assistant_messages(reply.input.text, reply.thread_id));
  auto rows = co_await std::move(creating);
  if (!rows) co_return std::unexpected(std::move(rows).error());
  const MessageIds ids = rows->ids;

  assistant_id = ids.assistant_message_id;
  auto mapped = app.update_entity(targets.message_task_manager,
                                  [&](MessageTaskManager& tasks, zuda::Context<MessageTaskManager>&) {
                                    tasks.insert_message_task_id(ids.assistant_message_id, reply.task_id);
                                  });
  if (!mapped) co_return std::unexpected(std::move(mapped).error());
  xlog::log_on_error(app.update([&](zuda::AppManager& manager) {
    add_user_assistant_messages(targets.thread.read(manager.app()), ids, std::move(rows->user_content), manager.app());
  }));

  auto computing = on_runtime(reply.runtime, user_content_task(Task<xstd::Result<MessageIds>>::ready(ids), reply.input,
                                                               reply.client, targets.link_sources));
  auto computed = co_await std::move(computing);
  if (!computed) co_return std::unexpected(std::move(computed).error());
  xlog::log_on_error(update_message(app, targets.thread, ids.user_message_id,
                                    [&](Message& user) { user.content = computed->user_content; }));
  co_return std::move(*computed);
}

// ---- One reply ----------------------------------------------------------------

struct LanguageReply {
  ReplyContext context;
  ai::provider::Provider provider;
  ai::api::Model model;
};

struct Opened {
  xstd::Result<ResponseStream> stream;
};

Future<Opened> open_stream(ai::provider::Provider provider, ai::api::Request request) {
  auto opening = provider.request_stream_language(std::move(request));
  auto stream = co_await std::move(opening);
  co_return Opened{std::move(stream)};
}

struct Pulled {
  ResponseStream stream;
  NextItem item;
};

// The stream's next item with its generated files stored; the stream comes
// back with it.
Future<Pulled> pull_item(ResponseStream stream, std::shared_ptr<http_client::HttpClient> client) {
  NextItem item = co_await stream.next();
  if (item && *item) {
    auto storing = xai::compute_response_content(std::move(client), std::move(**item));
    ai::api::Response stored = co_await std::move(storing);
    **item = std::move(stored);
  }
  co_return Pulled{std::move(stream), std::move(item)};
}

// What a request is built from: the history before the reply, oldest first.
struct RequestSnapshot {
  std::vector<Message> history;
  xai::language_model::RequestSettings settings;
};

// `in_history` says which messages, in list order, go into it.
template <typename InHistory>
RequestSnapshot request_snapshot(const Thread& thread, InHistory in_history, const zuda::App& app) {
  RequestSnapshot snapshot{.history = {},
                           .settings = {
                               .message_context_limit = thread.message_context_limit,
                               .system_prompt = thread.system_prompt,
                               .reasoning_effort = thread.reasoning_effort,
                               .temperature = thread.temperature,
                               .output_token_limit = thread.output_token_limit,
                               .presence_penalty = thread.presence_penalty,
                               .frequency_penalty = thread.frequency_penalty,
                               .top_p = thread.top_p,
                               .top_k = thread.top_k,
                           }};
  for (const auto& entity : thread.message_vec_entity.entities(app)) {
    const Message& message = entity.read(app);
    if (in_history(message)) snapshot.history.push_back(message);
  }
  return snapshot;
}

// Step 6: items until the end of the stream or the first error.
Future<xstd::Result<std::int64_t>> read_stream(const ReplyContext& context, WeakApp& app, std::int64_t assistant_id,
                                                ResponseStream stream) {
  const auto& thread = context.targets.thread;
  for (;;) {
    auto pulling = on_runtime(context.runtime, pull_item(std::move(stream), context.client));
    auto pulled = co_await std::move(pulling);
    if (!pulled) co_return std::unexpected(std::move(pulled).error());
    stream = std::move(pulled->stream);
    if (!pulled->item) break;
    if (!*pulled->item) co_return std::unexpected(std::move(*pulled->item).error());
    ai::api::Response& item = **pulled->item;
    XLOG_DEBUG_T(context.log_target, "response_next={:?}", item);

    auto merged = app.update([&](zuda::AppManager& manager) -> std::optional<StoredReply> {
      zuda::App& a = manager.app();
      const Thread& answering = thread.read(a);
      answering.add_message_content_(assistant_id, item.provider_message_id, item.take_content(), a);
      a.notify_entity(thread.entity_id());
      const auto message = answering.message_entity(assistant_id, a);
      if (!message) return std::nullopt;
      const Message& now = message->read(a);
      return StoredReply{
          .content = now.content, .provider_message_id = now.provider_message_id, .with_provider_message_id = true};
    });
    if (!merged) co_return std::unexpected(std::move(merged).error());
    if (!*merged) continue;  // the message was deleted: the item is discarded
    auto writing = write_reply(context.targets.write_lanes, assistant_id, std::move(**merged));
    auto written = co_await std::move(writing);
    if (!written) co_return std::unexpected(std::move(written).error());
  }

  auto final_content = app.update([&](zuda::AppManager& manager) -> std::optional<StoredReply> {
    zuda::App& a = manager.app();
    const auto message = thread.read(a).message_entity(assistant_id, a);
    if (!message) return std::nullopt;
    return StoredReply{
        .content = message->read(a).content, .provider_message_id = std::nullopt, .with_provider_message_id = false};
  });
  if (!final_content) co_return std::unexpected(std::move(final_content).error());
  if (*final_content) {
    auto writing = write_reply(context.targets.write_lanes, assistant_id, std::move(**final_content));
    auto written = co_await std::move(writing);
    if (!written) co_return std::unexpected(std::move(written).error());
  }
  co_return context.thread_id;
}

// Steps 1 to 6; `assistant_id` is set once the messages exist. Like the
// other steps below, awaited at once by the reply's own coroutine, whose frame
// owns what the references name.
Future<xstd::Result<std::int64_t>> language_steps(LanguageReply& reply, WeakApp& app,
                                                   std::optional<std::int64_t>& assistant_id) {
  const ReplyContext& context = reply.context;
  const auto& targets = context.targets;

  auto opening_exchange = open_exchange(reply.context, app, assistant_id);
  auto exchange = co_await std::move(opening_exchange);
  if (!exchange) co_return std::unexpected(std::move(exchange).error());
  const MessageIds ids = exchange->ids;

  // Up to the reply: a later send's messages are not this reply's history.
  auto snapshot = app.update([&](zuda::AppManager& manager) {
    bool before_reply = true;
    return request_snapshot(
        targets.thread.read(manager.app()),
        [&](const Message& message) { return before_reply = before_reply && message.id != ids.assistant_message_id; },
        manager.app());
  });
  if (!snapshot) co_return std::unexpected(std::move(snapshot).error());
  ai::api::Request stored = xai::language_model::request_from_messages(
      snapshot->history, reply.model, context.input.is_web_search_enabled, snapshot->settings);
  auto converting = xai::language_model::convert_request(context.runtime, std::move(stored));
  auto request = co_await std::move(converting);
  if (!request) co_return std::unexpected(std::move(request).error());
  XLOG_DEBUG_T(kLanguageTarget, "request={:?}", *request);
  XLOG_DEBUG_T(kLanguageTarget, "user_message_id={}, assistant_message_id={}", ids.user_message_id,
               ids.assistant_message_id);

  auto opening = on_runtime(context.runtime, open_stream(reply.provider, std::move(*request)));
  auto opened = co_await std::move(opening);
  if (!opened) co_return std::unexpected(std::move(opened).error());
  if (!opened->stream) {
    // A refused request is shown here; the reply itself succeeds.
    auto shown = toast_error(app, targets.toaster, opened->stream.error());
    if (!shown) co_return std::unexpected(std::move(shown).error());
    co_return context.thread_id;
  }
  auto reading = read_stream(context, app, ids.assistant_message_id, std::move(*opened->stream));
  auto read = co_await std::move(reading);
  if (read) XLOG_DEBUG_T(kLanguageTarget, "response_stream completed, thread_id={}", context.thread_id);
  co_return read;
}

// Step 7, after whatever the steps before ended with.
Future<xstd::Result<std::int64_t>> complete(const zuda::Entity<Thread>& thread, WeakApp& app,
                                            std::optional<std::int64_t> assistant_id,
                                            xstd::Result<std::int64_t> outcome) {
  if (assistant_id) {
    auto marked = update_message(app, thread, *assistant_id,
                                 [](Message& message) { message.async_status = AsyncStatus::Completed; });
    if (!marked) co_return std::unexpected(std::move(marked).error());
  }
  co_return outcome;
}

Future<xstd::Result<std::int64_t>> language_reply(LanguageReply reply, WeakApp app) {
  std::optional<std::int64_t> assistant_id;
  auto steps = language_steps(reply, app, assistant_id);
  auto outcome = co_await std::move(steps);
  auto completing = complete(reply.context.targets.thread, app, assistant_id, std::move(outcome));
  co_return co_await std::move(completing);
}

// ---- One image reply ----------------------------------------------------------

struct ImageReply {
  ReplyContext context;
  xstd::SharedString model_id;
  ai::provider::Provider provider;
};

// The user content as the image request's prompt and sources, converted on
// a blocking thread.
xruntime::JoinHandle<ai::api::Content> convert_content(const xruntime::Handle& runtime, ai::api::Content content) {
  return runtime.spawn_blocking([content = std::move(content)] {
    auto files_dir = FILES_DIR();
    return xai::content_from_conversation_content(content, files_dir ? *files_dir : fs::path());
  });
}

Future<xstd::Result<ai::api::Response>> generate_image(ai::provider::Provider provider, ai::api::ImageRequest request,
                                                       std::shared_ptr<http_client::HttpClient> client) {
  auto requesting = provider.request_image(std::move(request));
  auto reply = co_await std::move(requesting);
  if (!reply) co_return std::unexpected(std::move(reply).error());
  auto storing = xai::compute_response_content(std::move(client), std::move(*reply));
  co_return co_await std::move(storing);
}

Future<xstd::Result<std::int64_t>> image_steps(ImageReply& reply, WeakApp& app,
                                                std::optional<std::int64_t>& assistant_id) {
  const ReplyContext& context = reply.context;
  const auto& targets = context.targets;

  auto opening_exchange = open_exchange(reply.context, app, assistant_id);
  auto exchange = co_await std::move(opening_exchange);
  if (!exchange) co_return std::unexpected(std::move(exchange).error());
  const MessageIds ids = exchange->ids;

  auto converting = convert_content(context.runtime, exchange->user_content);
  auto content = co_await std::move(converting);
  if (!content) co_return std::unexpected(std::move(content).error());
  ai::api::ImageRequest request;
  request.model_id = reply.model_id;
  request.content = std::move(*content);
  request.n = 1;
  request.size = xstd::SharedString("1024x1024");
  XLOG_DEBUG_T(kImageTarget, "request={:?}", request);
  XLOG_DEBUG_T(kImageTarget, "user_message_id={}, assistant_message_id={}", ids.user_message_id,
               ids.assistant_message_id);

  auto generating = on_runtime(context.runtime, generate_image(reply.provider, std::move(request), context.client));
  auto generated = co_await std::move(generating);
  if (!generated) co_return std::unexpected(std::move(generated).error());

  xlog::log_on_error(app.update([&](zuda::AppManager& manager) {
    zuda::App& a = manager.app();
    const auto message = targets.thread.read(a).message_entity(ids.assistant_message_id, a);
    if (!message) return;  // deleted meanwhile: neither shown nor stored
    message->update(a, [&](Message& assistant, zuda::Context<Message>&) { assistant.content = generated->content; });
    a.notify_entity(targets.thread.entity_id());
    // Stored on its own: a stop from now on does not undo it.
    submit_reply(targets.write_lanes, ids.assistant_message_id,
                 StoredReply{.content = generated->content,
                             .provider_message_id = generated->provider_message_id,
                             .with_provider_message_id = true});
  }));
  co_return context.thread_id;
}

Future<xstd::Result<std::int64_t>> image_reply(ImageReply reply, WeakApp app) {
  std::optional<std::int64_t> assistant_id;
  auto steps = image_steps(reply, app, assistant_id);
  auto outcome = co_await std::move(steps);
  auto completing = complete(reply.context.targets.thread, app, assistant_id, std::move(outcome));
  co_return co_await std::move(completing);
}

// ---- Waiting for a reply ------------------------------------------------------

// What the first reply of a conversation just started needs for its title.
struct TitleStep {
  std::int64_t conversation_id;
  std::int64_t thread_id;
  zuda::Entity<xmodels::Conversation> conversation;
  zuda::entity::VecEntity<xmodels::ConversationPreview> previews;
  zuda::Entity<xapp::AppState> app_state;
};

// Shows a failed reply's error; then, after the first message of a new
// conversation, asks for its title: the task ends with that request's
// outcome.
Future<xstd::Result<void>> wait_for_reply(Reply reply, zuda::Entity<Toaster> toaster,
                                          std::optional<TitleStep> title, WeakApp app) {
  const auto here = xlog::Location::current();
  auto outcome = co_await std::move(reply);
  if (!outcome) {
    auto shown = toast_error(app, toaster, outcome.error());
    if (!shown) xlog::log_error_with_caller(here, xlog::error_report(shown.error()));
  }
  if (!title) co_return xstd::Result<void>();
  auto summarizing = app.update([&](zuda::AppManager& manager) {
    return summarize_conversation_name(title->conversation_id, title->thread_id, title->conversation,
                                       title->previews, title->app_state, manager.app());
  });
  if (!summarizing) co_return std::unexpected(std::move(summarizing).error());
  auto titling = std::move(*summarizing);
  co_return co_await std::move(titling);
}

ReplyTargets reply_targets(const AIChatWindowState& window, zuda::Entity<Thread> thread) {
  return ReplyTargets{
      .message_task_manager = window.message_task_manager,
      .thread = std::move(thread),
      .toaster = window.toaster,
      .write_lanes = window.write_lanes,
      .link_sources = window.link_sources,
  };
}

ReplyContext reply_context(std::int64_t thread_id, UserInput input, MessageTaskId task_id, ReplyTargets targets,
                           std::string_view log_target, zuda::App& app) {
  return ReplyContext{
      .thread_id = thread_id,
      .input = std::move(input),
      .task_id = task_id,
      .targets = std::move(targets),
      .runtime = app.global<xruntime::Runtime>().handle(),
      .client = http_client::of(app),
      .log_target = log_target,
  };
}

void set_storing(const zuda::Entity<TransientConversation>& transient, bool is_storing, zuda::App& app) {
  transient.update(app, [&](TransientConversation& input, zuda::Context<TransientConversation>&) {
    input.is_storing = is_storing;
  });
}

// After start_conversation's creation: the input's attachments and switch
// as they are now go with the typed text to the new conversation.
Future<void> send_first_message(Task<xstd::Result<std::int64_t>> creating, zuda::Entity<AIChatWindowState> window_state,
                                zuda::Entity<xapp::AppState> app_state, xstd::SharedString text, WeakApp app) {
  auto created = co_await std::move(creating);
  // Gone with the application: nothing to show.
  [[maybe_unused]] auto done = app.update([&](zuda::AppManager& manager) {
    zuda::App& a = manager.app();
    const AIChatWindowState& window = window_state.read(a);
    const auto transient_entity = window.transient_conversation_entity;
    set_storing(transient_entity, false, a);
    if (!created) {
      toast(window.toaster, xstd::SharedString("Unable to create conversation"), a);
      return;
    }
    const TransientConversation& transient = transient_entity.read(a);
    std::vector<fs::path> files;
    for (const auto& file : transient.file_path_vec_entity.entities(a)) files.push_back(file.read(a));
    const bool is_web_search_enabled = transient.is_web_search_enabled;
    show_stored_conversation(window, a);
    send_conversation_threads_message(std::move(text), std::move(files), is_web_search_enabled, true, window_state,
                                      app_state, a);
  });
}

// ---- Regenerating a reply ---------------------------------------------------------

struct LanguageRegeneration {
  ReplyContext context;
  std::int64_t message_id;
  bool is_web_search_enabled;
  ai::provider::Provider provider;
  ai::api::Model model;
};

xstd::Error message_not_found(std::int64_t message_id) {
  return xstd::Error(fmt::format("Message not found, message_id={}", message_id));
}

// Clears the stored reply through the message's lane: a write of a reply
// stopped for this regeneration that is still under way lands before it,
// and one not yet started is dropped.
Future<xstd::Result<void>> clear_stored_reply(const xdb::WriteLanes& lanes, std::int64_t message_id) {
  return write_reply(lanes, message_id,
                     StoredReply{.content = std::nullopt, .provider_message_id = std::nullopt,
                                 .with_provider_message_id = false},
                     xdb::Queued::Drop);
}

// The history is the messages older than the regenerated one; the message
// is emptied in memory, then in its row, before the request is sent. The new
// reply streams into it as a send's does (read_stream).
Future<xstd::Result<std::int64_t>> regenerate_language_steps(LanguageRegeneration& regeneration, WeakApp& app) {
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
    message->update(a, [](Message& emptied, zuda::Context<Message>&) { emptied.content.reset(); });
    a.notify_entity(targets.thread.entity_id());
    return true;
  });
  if (!cleared) co_return std::unexpected(std::move(cleared).error());
  if (!*cleared) co_return std::unexpected(message_not_found(message_id));

  auto snapshot = app.update([&](zuda::AppManager& manager) {
    return request_snapshot(
        targets.thread.read(manager.app()), [&](const Message& message) { return message.id < message_id; },
        manager.app());
  });
  if (!snapshot) co_return std::unexpected(std::move(snapshot).error());
  ai::api::Request stored = xai::language_model::request_from_messages(
      snapshot->history, regeneration.model, regeneration.is_web_search_enabled, snapshot->settings);
  auto converting = xai::language_model::convert_request(context.runtime, std::move(stored));
  auto request = co_await std::move(converting);
  if (!request) co_return std::unexpected(std::move(request).error());
  XLOG_DEBUG_T(kRegenerateLanguageTarget, "message_id={}, request={:?}", message_id, *request);

  auto clearing = clear_stored_reply(targets.write_lanes, message_id);
  auto row_cleared = co_await std::move(clearing);
  if (!row_cleared) co_return std::unexpected(std::move(row_cleared).error());

  auto opening = on_runtime(context.runtime, open_stream(regeneration.provider, std::move(*request)));
  auto opened = co_await std::move(opening);
  if (!opened) co_return std::unexpected(std::move(opened).error());
  if (!opened->stream) {
    auto shown = toast_error(app, targets.toaster, opened->stream.error());
    if (!shown) co_return std::unexpected(std::move(shown).error());
    co_return context.thread_id;
  }
  auto reading = read_stream(context, app, message_id, std::move(*opened->stream));
  auto read = co_await std::move(reading);
  if (read) XLOG_DEBUG_T(kRegenerateLanguageTarget, "response_stream completed");
  co_return read;
}

Future<xstd::Result<void>> language_regeneration(LanguageRegeneration regeneration, WeakApp app) {
  auto steps = regenerate_language_steps(regeneration, app);
  auto outcome = co_await std::move(steps);
  auto completing = complete(regeneration.context.targets.thread, app, regeneration.message_id, std::move(outcome));
  auto completed = co_await std::move(completing);
  if (!completed) co_return std::unexpected(std::move(completed).error());
  co_return xstd::Result<void>();
}

// ---- Regenerating an image ----------------------------------------------------------

struct ImageRegeneration {
  ReplyContext context;
  std::int64_t message_id;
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
Future<xstd::Result<std::int64_t>> regenerate_image_steps(ImageRegeneration& regeneration, WeakApp& app) {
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
  if (!prompted) co_return std::unexpected(std::move(prompted).error());
  if (!*prompted) co_return std::unexpected(std::move(*prompted).error());
  ai::api::ImageRequest request;
  request.model_id = regeneration.model_id;
  request.content = std::move(**prompted);
  request.n = 1;
  request.size = xstd::SharedString("1024x1024");
  XLOG_DEBUG_T(kRegenerateImageTarget, "message_id={}, request={:?}", message_id, request);

  auto clearing = clear_stored_reply(targets.write_lanes, message_id);
  auto row_cleared = co_await std::move(clearing);
  if (!row_cleared) co_return std::unexpected(std::move(row_cleared).error());

  auto generating =
      on_runtime(context.runtime, generate_image(regeneration.provider, std::move(request), context.client));
  auto generated = co_await std::move(generating);
  if (!generated) co_return std::unexpected(std::move(generated).error());

  xlog::log_on_error(app.update([&](zuda::AppManager& manager) {
    zuda::App& a = manager.app();
    const auto message = targets.thread.read(a).message_entity(message_id, a);
    if (!message) return;  // deleted meanwhile: neither shown nor stored
    message->update(a, [&](Message& assistant, zuda::Context<Message>&) { assistant.content = generated->content; });
    a.notify_entity(targets.thread.entity_id());
    // Stored on its own (a stop from now on does not undo it), content only:
    // the row keeps its provider message id.
    submit_reply(targets.write_lanes, message_id,
                 StoredReply{.content = generated->content,
                             .provider_message_id = std::nullopt,
                             .with_provider_message_id = false});
  }));
  co_return context.thread_id;
}

Future<xstd::Result<void>> image_regeneration(ImageRegeneration regeneration, WeakApp app) {
  auto steps = regenerate_image_steps(regeneration, app);
  auto outcome = co_await std::move(steps);
  auto completing = complete(regeneration.context.targets.thread, app, regeneration.message_id, std::move(outcome));
  auto completed = co_await std::move(completing);
  if (!completed) co_return std::unexpected(std::move(completed).error());
  co_return xstd::Result<void>();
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

}  // namespace

Reply send_language_model_message(std::int64_t thread_id, xstd::SharedString text, std::vector<fs::path> files,
                                  bool is_web_search_enabled, const ai::provider::Provider& provider,
                                  const ai::api::Model& model, MessageTaskId task_id, ReplyTargets targets,
                                  zuda::App& app) {
  LanguageReply reply{
      .context = reply_context(thread_id,
                               UserInput{.text = std::move(text),
                                         .files = std::move(files),
                                         .is_web_search_enabled = is_web_search_enabled,
                                         .is_model_web_search_supported = model.is_web_search_supported()},
                               task_id, std::move(targets), kLanguageTarget, app),
      .provider = provider,
      .model = model,
  };
  return app.spawn([reply = std::move(reply)](WeakApp weak) mutable {
    return language_reply(std::move(reply), std::move(weak));
  });
}

Reply send_image_model_message(std::int64_t thread_id, xstd::SharedString text, std::vector<fs::path> files,
                               xstd::SharedString model_id, const ai::provider::Provider& provider,
                               MessageTaskId task_id, ReplyTargets targets, zuda::App& app) {
  ImageReply reply{
      // An image send never searches.
      .context = reply_context(thread_id, UserInput{.text = std::move(text), .files = std::move(files)}, task_id,
                               std::move(targets), kImageTarget, app),
      .model_id = std::move(model_id),
      .provider = provider,
  };
  return app.spawn(
      [reply = std::move(reply)](WeakApp weak) mutable { return image_reply(std::move(reply), std::move(weak)); });
}

void send_conversation_threads_message(xstd::SharedString text, std::vector<fs::path> files,
                                       bool is_web_search_enabled, bool is_new_conversation,
                                       const zuda::Entity<AIChatWindowState>& window_state,
                                       const zuda::Entity<xapp::AppState>& app_state, zuda::App& app) {
  XLOG_DEBUG_T(kTarget, "message_content={:?}, is_web_search_enabled={}", text, is_web_search_enabled);
  const AIChatWindowState& window = window_state.read(app);
  const auto toaster = window.toaster;
  const auto registry = window.message_task_manager;
  const xmodels::Conversation& conversation = window.conversation_entity.read(app);
  const std::int64_t conversation_id = conversation.id;
  const auto threads = conversation.thread_vec_entity.entities(app);
  if (threads.empty()) {
    toast(toaster, xstd::SharedString("Unable to proceed with empty conversation threads"), app);
    return;
  }
  for (const auto& thread_entity : threads) {
    const Thread& thread = thread_entity.read(app);
    const std::int64_t thread_id = thread.id;
    const auto* offered =
        xmodels::provider_model_from_app_state_entity(thread.provider_id, thread.model_id, app_state, app);
    if (offered == nullptr) {
      toast(toaster, xstd::SharedString("Please select a model"), app);
      continue;
    }
    const ai::provider::Provider provider = offered->provider();
    const ai::api::Model model = offered->model();
    XLOG_DEBUG_T(kTarget, "thread_id={}", thread_id);

    const MessageTaskId key = registry.read(app).message_task_id();
    auto targets = reply_targets(window_state.read(app), thread_entity);
    Reply reply = model.as_language_model() != nullptr
                      ? send_language_model_message(thread_id, text, files, is_web_search_enabled, provider, model,
                                                    key, std::move(targets), app)
                      : send_image_model_message(thread_id, text, files, model.id(), provider, key,
                                                 std::move(targets), app);
    std::optional<TitleStep> title;
    if (is_new_conversation) {
      title = TitleStep{.conversation_id = conversation_id,
                        .thread_id = thread_id,
                        .conversation = window.conversation_entity,
                        .previews = window.conversation_preview_vec_entity,
                        .app_state = app_state};
    }
    MessageTask waiting =
        app.spawn([reply = std::move(reply), toaster, title = std::move(title)](WeakApp weak) mutable {
          return wait_for_reply(std::move(reply), toaster, std::move(title), std::move(weak));
        });
    registry.update(app, [&](MessageTaskManager& tasks, zuda::Context<MessageTaskManager>&) {
      tasks.insert_task(key, std::move(waiting));
    });
  }
}

void send_conversation_message(const zuda::Entity<TextArea>& text_area,
                               const zuda::Entity<AIChatWindowState>& window_state,
                               const zuda::Entity<xapp::AppState>& app_state, zuda::App& app) {
  const AIChatWindowState& window = window_state.read(app);
  const auto toaster = window.toaster;
  const auto transient_entity = window.transient_conversation_entity;
  const TransientConversation& transient = transient_entity.read(app);
  if (!transient.message_content || xstd::trim_white_space(transient.message_content->view()).empty()) {
    toast(toaster, xstd::SharedString("Please enter a message"), app);
    return;
  }
  xstd::SharedString text = *transient.message_content;
  std::vector<fs::path> files;
  for (const auto& file : transient.file_path_vec_entity.entities(app)) files.push_back(file.read(app));

  // Every check comes before the input is emptied, so a refused send keeps
  // what was typed and attached.
  const xmodels::Conversation& conversation = window.conversation_entity.read(app);
  if (conversation.id == 0) {
    toast(toaster, xstd::SharedString("Unable to find conversation"), app);
    return;
  }
  if (conversation.thread_vec_entity.entities(app).empty()) {
    toast(toaster, xstd::SharedString("Unable to proceed with empty conversation threads"), app);
    return;
  }
  const bool is_web_search_enabled = conversation.is_web_search_enabled;

  text_area.update(app, [](TextArea& area, zuda::Context<TextArea>& cx) {
    area.set_text_(xstd::SharedString());
    cx.emit(TextInputEvent{TextInputEvent::Changed{area.text}});
    area.focus();
  });
  transient_entity.update(app, [&](TransientConversation& emptied, zuda::Context<TransientConversation>&) {
    emptied.message_content.reset();
    emptied.is_web_search_enabled = false;
    emptied.file_path_vec_entity.clear(app);
  });
  send_conversation_threads_message(std::move(text), std::move(files), is_web_search_enabled, false, window_state,
                                    app_state, app);
}

void start_conversation(const zuda::Entity<AIChatWindowState>& window_state,
                        const zuda::Entity<xapp::AppState>& app_state, zuda::App& app) {
  const AIChatWindowState& window = window_state.read(app);
  const auto toaster = window.toaster;
  const auto transient_entity = window.transient_conversation_entity;
  const TransientConversation& transient = transient_entity.read(app);
  // A second press while the first is storing the conversation.
  if (transient.is_storing) return;
  if (!transient.message_content || xstd::trim_white_space(transient.message_content->view()).empty()) {
    toast(toaster, xstd::SharedString("Please enter a message"), app);
    return;
  }
  xstd::SharedString text = *transient.message_content;
  const xmodels::TransientThread& thread = window.transient_thread_entity.read(app);
  if (!thread.provider_id || !thread.model_id) {
    toast(toaster, xstd::SharedString("Please select a model"), app);
    return;
  }
  XLOG_DEBUG_T(kStartTarget, "start_conversation, provider_id={}, model_id={}", *thread.provider_id,
               *thread.model_id);
  set_storing(transient_entity, true, app);
  auto creating = create_conversation_and_threads(1, window_state, app);
  // Runs to its end whatever the window does meanwhile; no stop reaches it.
  app.spawn([creating = std::move(creating), window_state, app_state, text = std::move(text)](WeakApp weak) mutable {
       return send_first_message(std::move(creating), std::move(window_state), std::move(app_state), std::move(text),
                                 std::move(weak));
     })
      .detach();
}

namespace {

LanguageRegeneration language_regeneration_of(std::int64_t message_id, bool is_web_search_enabled,
                                              const ai::provider::Provider& provider, const ai::api::Model& model,
                                              ReplyTargets targets, zuda::App& app) {
  const std::int64_t thread_id = targets.thread.read(app).id;
  return LanguageRegeneration{
      .context = reply_context(thread_id, UserInput{}, MessageTaskId{}, std::move(targets), kRegenerateLanguageTarget,
                               app),
      .message_id = message_id,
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
                        const zuda::Entity<xapp::AppState>& app_state, zuda::App& app) {
  const AIChatWindowState& window = window_state.read(app);
  const auto registry = window.message_task_manager;
  const bool is_web_search_enabled = window.conversation_entity.read(app).is_web_search_enabled;
  const Thread& regenerating = thread.read(app);
  const std::int64_t thread_id = regenerating.id;
  const auto* offered =
      xmodels::provider_model_from_app_state_entity(regenerating.provider_id, regenerating.model_id, app_state, app);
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
  message->update(app, [](Message& awaiting, zuda::Context<Message>&) { awaiting.async_status = AsyncStatus::Awaiting; });

  const MessageTaskId key = registry.read(app).message_task_id();
  auto targets = reply_targets(window, thread);
  MessageTask waiting =
      model.as_language_model() != nullptr
          ? app.spawn([regeneration = language_regeneration_of(message_id, is_web_search_enabled, provider, model,
                                                               std::move(targets), app)](WeakApp weak) mutable {
              return log_failure(language_regeneration(std::move(regeneration), std::move(weak)));
            })
          : app.spawn([regeneration = image_regeneration_of(message_id, model.id(), provider, std::move(targets), app)](
                          WeakApp weak) mutable {
              return log_failure(image_regeneration(std::move(regeneration), std::move(weak)));
            });
  registry.update(app, [&](MessageTaskManager& tasks, zuda::Context<MessageTaskManager>&) {
    tasks.insert_message_task_id(message_id, key);
    tasks.insert_task(key, std::move(waiting));
  });
}

void regenerate_message_button_click(std::int64_t thread_id, std::int64_t message_id,
                                     const zuda::Entity<AIChatWindowState>& window_state,
                                     const zuda::Entity<xapp::AppState>& app_state, zuda::App& app) {
  const xmodels::Conversation& conversation = window_state.read(app).conversation_entity.read(app);
  if (conversation.id == 0) return;
  const auto thread =
      conversation.thread_vec_entity.entity(app, [&](const Thread& listed) { return listed.id == thread_id; });
  if (thread) regenerate_message(message_id, *thread, window_state, app_state, app);
}

}  // namespace lomira_ai_chat::xai_chat
