#include "xai_chat/reply_steps.h"

#include <string>

#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/chat_db/message.h"
#include "lomira_ai_chat/xai/response/compute_response_content.h"
#include "xlog/result_ext.h"
#include "xlog/xlog.h"
#include "http_client/app_client.h"

namespace lomira_ai_chat::xai_chat {

using ai::provider::NextItem;
using ai::provider::ResponseStream;
using xmodels::AsyncStatus;
using xmodels::Message;
using xmodels::Thread;
using zuda::WeakApp;
using zuda::future::Future;
using zuda::future::Task;

namespace {

constexpr std::string_view kThreadTarget = "lomira_ai_chat::xai_chat::thread::add_user_assistant_messages";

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


Future<xstd::Result<void>> store_reply(std::int64_t message_id, StoredReply reply) {
  auto connection = co_await chat_db::MAIN_DB.acquire();
  if (!connection) co_return std::unexpected(std::move(connection).error());
  auto content = co_await chat_db::update_message_content(*connection, message_id, reply.content);
  if (!content || !reply.with_provider_message_id) co_return content;
  co_return co_await chat_db::update_message_provider_message_id(*connection, message_id,
                                                             std::move(reply.provider_message_id));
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

}  // namespace

void toast(const zuda::Entity<Toaster>& toaster, xstd::SharedString text, zuda::App& app) {
  toaster.update(app, [&](Toaster& shown, zuda::Context<Toaster>& cx) { xtoaster(shown, std::move(text), cx); });
}

// The outermost message of `error`, as a toast.
xstd::Result<void> toast_error(const WeakApp& app, const zuda::Entity<Toaster>& toaster, const xstd::Error& error) {
  return app.update_entity(toaster, [&](Toaster& shown, zuda::Context<Toaster>& cx) {
    xtoaster(shown, xstd::SharedString(error.message()), cx);
  });
}


// The write of `reply` through the message's lane, awaited by the caller.
Future<xstd::Result<void>> write_reply(const chat_db::WriteLanes& lanes, std::int64_t message_id, StoredReply reply,
                                       chat_db::Queued queued) {
  return lanes.write({chat_db::WriteSubject::Message, message_id},
                     [message_id, reply = std::move(reply)] { return store_reply(message_id, reply); }, queued);
}

// As write_reply, for a store nobody waits for (a failure is logged): still
// in the message's lane, so a later regeneration's clear lands after it.
void submit_reply(const chat_db::WriteLanes& lanes, std::int64_t message_id, StoredReply reply) {
  lanes.submit({chat_db::WriteSubject::Message, message_id},
               [message_id, reply = std::move(reply)] { return store_reply(message_id, reply); });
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


Future<Opened> open_stream(ai::provider::Provider provider, ai::api::Request request) {
  auto opening = provider.request_stream_language(std::move(request));
  auto stream = co_await std::move(opening);
  co_return Opened{std::move(stream)};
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


Future<xstd::Result<ai::api::Response>> generate_image(ai::provider::Provider provider, ai::api::ImageRequest request,
                                                       std::shared_ptr<http_client::HttpClient> client) {
  auto requesting = provider.request_image(std::move(request));
  auto reply = co_await std::move(requesting);
  if (!reply) co_return std::unexpected(std::move(reply).error());
  auto storing = xai::compute_response_content(std::move(client), std::move(*reply));
  co_return co_await std::move(storing);
}


}  // namespace lomira_ai_chat::xai_chat
