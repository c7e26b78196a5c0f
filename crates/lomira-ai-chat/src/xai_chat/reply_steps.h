#pragma once

// The steps every reply shares, sent or regenerated (conversation.h maps
// the flows): the hops to the runtime, the entity changes on the main
// thread, the stored writes, the opening of an exchange and the reading of
// a reply stream.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ai/api/content.h"
#include "ai/api/request.h"
#include "ai/api/response.h"
#include "ai/provider/provider.h"
#include "ai/provider/response_stream.h"
#include "http_client/http_client.h"
#include "lomira_ai_chat/chat_db/reply_marks.h"
#include "lomira_ai_chat/chat_db/write_lanes.h"
#include "lomira_ai_chat/xai/language_model/request_from_message.h"
#include "lomira_ai_chat/xai_chat/conversation.h"
#include "lomira_ai_chat/xai_chat/thread.h"
#include "lomira_ai_chat/xmodels/message.h"
#include "lomira_ai_chat/xmodels/thread.h"
#include "xruntime/runtime.h"
#include "xruntime/spawn_runtime.h"
#include "xstd/error.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/app/weak_app.h"
#include "zuda/future/future.h"
#include "zuda/future/task.h"

namespace lomira_ai_chat::xai_chat {

// Every hop to the runtime is xruntime::spawn_runtime(context.runtime, ...):
// dropping the awaiting future aborts the runtime task, and a task the
// runtime cancelled (shutdown) yields kTaskCancelled.

// ---- Entity steps (main thread, inside one update) --------------------------

void toast(const zuda::Entity<Toaster>& toaster, xstd::SharedString text, zuda::App& app);

// The outermost message of `error` of the reply to `targets`, as a toast
// (reply_failure_text: named when its conversation is not the one shown).
xstd::Result<void> toast_error(const zuda::WeakApp& app, const ReplyTargets& targets, const xstd::Error& error);

// Updates message `message_id` of the thread, if it is still there, and
// notifies the message: its view alone draws the change, not every view that
// reads the thread (the threads' panels, drawn with the window's root).
template <typename F>
xstd::Result<void> update_message(const zuda::WeakApp& app, const zuda::Entity<xmodels::Thread>& thread, std::int64_t message_id,
                                  F change) {
  return app.update([&](zuda::AppManager& manager) {
    zuda::App& a = manager.app();
    const auto message = thread.read(a).message_entity(message_id, a);
    if (!message) return;
    message->update(a, [&](xmodels::Message& changed, zuda::Context<xmodels::Message>& cx) {
      change(changed);
      cx.notify();
    });
  });
}


// ---- Stored writes (runtime) ------------------------------------------------

struct StoredReply {
  std::optional<ai::api::Content> content;
  std::optional<xstd::SharedString> provider_message_id;
  // The end of a stream writes the content alone.
  bool with_provider_message_id = true;
};


// The write of `reply` through the message's lane, awaited by the caller.
zuda::future::Future<xstd::Result<void>> write_reply(const chat_db::WriteLanes& lanes, std::int64_t message_id,
                                                     StoredReply reply, chat_db::Queued queued = chat_db::Queued::Keep);

// As write_reply, for a store nobody waits for (a failure is logged): still
// in the message's lane, so a later regeneration's clear lands after it.
void submit_reply(const chat_db::WriteLanes& lanes, std::int64_t message_id, StoredReply reply);

// A reply under way, as the file remembers it (chat_db/reply_marks.h): held
// by the reply from the moment its mark is written, it clears the mark when
// it goes, however the reply ends - its end, an error, a stop, a closed
// window. The clearing joins the message's lane, so it runs after the
// reply's own writes.
class ReplyUnderWay {
 public:
  ReplyUnderWay(chat_db::WriteLanes lanes, chat_db::ReplyMark mark) : lanes_(std::move(lanes)), mark_(mark) {}
  ReplyUnderWay(ReplyUnderWay&& other) noexcept
      : lanes_(std::exchange(other.lanes_, std::nullopt)), mark_(other.mark_) {}
  ReplyUnderWay& operator=(ReplyUnderWay&&) = delete;
  ~ReplyUnderWay();

 private:
  std::optional<chat_db::WriteLanes> lanes_;  // none once moved from
  chat_db::ReplyMark mark_;
};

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


ReplyTargets reply_targets(const AIChatWindowState& window, zuda::Entity<xmodels::Thread> thread,
                           xstd::SharedString model_name);
ReplyContext reply_context(std::int64_t thread_id, UserInput input, MessageTaskId task_id, ReplyTargets targets,
                           std::string_view log_target, zuda::App& app);

// What a kind of reply does from step 4 on, once both messages are shown
// and the user content is stored: it ends with the thread id, or the error
// that stopped it.
using Answer = std::move_only_function<zuda::future::Future<xstd::Result<std::int64_t>>(
    ReplyContext, zuda::WeakApp, UserAssistantMessages)>;

// One reply of any kind, the body a language and an image reply share:
// steps 1 to 3 (the two rows; the assistant message mapped to the reply's
// task and both messages shown; the user content computed on the runtime and
// put on the user message), then `answer`, then step 7 once the messages
// exist, whatever the steps before ended with.
zuda::future::Future<xstd::Result<std::int64_t>> reply(ReplyContext context, zuda::WeakApp app, Answer answer);

// Step 7 after `steps`, for message `message_id` of `thread`: a reply's or
// a regeneration's last step.
zuda::future::Future<xstd::Result<std::int64_t>> complete_after(zuda::future::Future<xstd::Result<std::int64_t>> steps,
                                                                zuda::Entity<xmodels::Thread> thread,
                                                                std::int64_t message_id, zuda::WeakApp app);

// ---- Reading a reply ----------------------------------------------------------

struct Opened {
  xstd::Result<ai::provider::ResponseStream> stream;
};

zuda::future::Future<Opened> open_stream(ai::provider::Provider provider, ai::api::Request request);

// What a request is built from: the history before the reply, oldest first.
struct RequestSnapshot {
  std::vector<xmodels::Message> history;
  xai::language_model::RequestSettings settings;
};

// `in_history` says which messages, in list order, go into it.
template <typename InHistory>
RequestSnapshot request_snapshot(const xmodels::Thread& thread, InHistory in_history, const zuda::App& app) {
  RequestSnapshot snapshot{.history = {},
                           .settings = {
                               .message_context_limit = thread.settings.message_context_limit,
                               .system_prompt = thread.settings.system_prompt,
                               .reasoning_effort = thread.settings.reasoning_effort,
                               .temperature = thread.settings.temperature,
                               .output_token_limit = thread.settings.output_token_limit,
                               .presence_penalty = thread.settings.presence_penalty,
                               .frequency_penalty = thread.settings.frequency_penalty,
                               .top_p = thread.settings.top_p,
                               .top_k = thread.settings.top_k,
                           }};
  for (const auto& entity : thread.message_vec_entity.entities(app)) {
    const xmodels::Message& message = entity.read(app);
    if (in_history(message)) snapshot.history.push_back(message);
  }
  return snapshot;
}


// Step 6: items until the end of the stream or the first error.
zuda::future::Future<xstd::Result<std::int64_t>> read_stream(ReplyContext context, zuda::WeakApp app,
                                                              std::int64_t assistant_id,
                                                              ai::provider::ResponseStream stream);

// One image of `request`, its files written.
zuda::future::Future<xstd::Result<ai::api::Response>> generate_image(ai::provider::Provider provider,
                                                                     ai::api::ImageRequest request,
                                                                     std::shared_ptr<http_client::HttpClient> client);

}  // namespace lomira_ai_chat::xai_chat
