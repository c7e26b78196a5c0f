/*
 * Sends the user's message to the model of each thread of a conversation and follows the replies
 * to their end. send_conversation_message serves the open conversation and start_conversation
 * first stores a new one; both paths end in send_conversation_threads_message, which starts a
 * language or an image reply per thread. Each reply is a task wrapped in a second one that shows
 * its error and, in a new conversation, asks for a title. That second task is registered in the
 * window's MessageTaskManager under the key its reply was given.
 */
#include "lomira_ai_chat/xai_chat/conversation.h"

#include <optional>
#include <string_view>
#include <utility>

#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/paths.h"
#include "lomira_ai_chat/xai/content.h"
#include "lomira_ai_chat/xai/language_model/request_from_message.h"
#include "lomira_ai_chat/xai_chat/conversation_title.h"
#include "lomira_ai_chat/xai_chat/create_conversation.h"
#include "lomira_ai_chat/xai_chat/provider_model.h"
#include "xai_chat/reply_steps.h"
#include "xlog/result_ext.h"
#include "xlog/xlog.h"
#include "xstd/co_try.h"
#include "xstd/truncate.h"
#include "xstd/white_space.h"

namespace lomira_ai_chat::xai_chat {

namespace {

namespace fs = std::filesystem;
using xmodels::Message;
using xmodels::Thread;
using zuda::WeakApp;
using zuda::future::Future;
using zuda::future::Task;

constexpr std::string_view kConversationLogTarget =
    "lomira_ai_chat::xai_chat::conversation::send_conversation_threads_message";
constexpr std::string_view kLanguageTarget = "lomira_ai_chat::xai_chat::conversation::send_language_model_message";
constexpr std::string_view kImageTarget = "lomira_ai_chat::xai_chat::conversation::send_image_model_message";
constexpr std::string_view kStartTarget = "lomira_ai_chat::xai_chat::conversation::start_conversation";

using Reply = Task<xstd::Result<std::int64_t>>;

// ---- One reply ----------------------------------------------------------------

// Steps 4 to 6 of a language reply: the request from the history up to the
// reply, the stream opened, its items read.
Future<xstd::Result<std::int64_t>> language_answer(ai::provider::Provider provider, ai::api::Model model,
                                                    ReplyContext context, WeakApp app, UserAssistantMessages exchange) {
  // A reference into `context`, so it must not be used once `context` is moved into read_stream
  // below.
  const auto& targets = context.targets;
  const MessageIds ids = exchange.ids;

  // Up to the reply: a later send's messages are not this reply's history.
  auto snapshot = app.update([&](zuda::AppManager& manager) {
    // Turns false at the reply and stays so. With messages 11, 12, 13 and 14 and the reply being
    // 13, the answers are true, true, false, false; comparing ids alone would let 14 back in. This
    // relies on the messages being asked about in their order.
    bool before_reply = true;
    return request_snapshot(
        targets.thread.read(manager.app()),
        [&](const Message& message) { return before_reply = before_reply && message.id != ids.assistant_message_id; },
        manager.app());
  });
  XCO_TRY(snapshot);
  // The snapshot was taken inside the update; building the request and reading attachments happen
  // after it, so the application is not held up by files.
  ai::api::Request stored = xai::language_model::request_from_messages(
      snapshot->history, model, context.input.is_web_search_enabled, snapshot->settings);
  auto converting = xai::language_model::convert_request(context.runtime, std::move(stored));
  auto request = co_await std::move(converting);
  XCO_TRY(request);
  XLOG_TRACE_T(kLanguageTarget, "request={:?}", *request);
  XLOG_DEBUG_T(kLanguageTarget, "user_message_id={}, assistant_message_id={}", ids.user_message_id,
               ids.assistant_message_id);

  auto opening = xruntime::spawn_runtime(context.runtime, open_stream(std::move(provider), std::move(*request)));
  auto opened = co_await std::move(opening);
  // Two layers of failure: an error here means the opening itself did not complete and ends the
  // reply with that error, while `opened->stream` tells whether the request was accepted.
  XCO_TRY(opened);
  if (!opened->stream) {
    // A refused request is shown here; the reply itself succeeds.
    auto shown = toast_error(app, targets, opened->stream.error());
    // Only a failure to show the message becomes an error of the reply.
    XCO_TRY(shown);
    co_return context.thread_id;
  }
  // Copied out because `context` is moved away in the next statement and the log line still needs
  // the id.
  const std::int64_t thread_id = context.thread_id;
  auto reading = read_stream(std::move(context), std::move(app), ids.assistant_message_id,
                             std::move(*opened->stream));
  auto read = co_await std::move(reading);
  if (read) XLOG_DEBUG_T(kLanguageTarget, "response_stream completed, thread_id={}", thread_id);
  co_return read;
}

// The user content as the image request's prompt and sources, converted on
// a blocking thread.
xruntime::JoinHandle<ai::api::Content> convert_content(const xruntime::Handle& runtime, ai::api::Content content) {
  return runtime.spawn_blocking([content = std::move(content)] {
    // Without the folder an empty path goes in: attachments are then dropped, and the text is
    // still converted.
    auto files_dir = FILES_DIR();
    return xai::content_from_conversation_content(content, files_dir ? *files_dir : fs::path());
  });
}

// Steps 4 to 6 of an image reply: one image of the user content, its files
// written, the assistant message's content replaced by them and stored.
Future<xstd::Result<std::int64_t>> image_answer(xstd::SharedString model_id, ai::provider::Provider provider,
                                                 ReplyContext context, WeakApp app, UserAssistantMessages exchange) {
  const auto& targets = context.targets;
  const MessageIds ids = exchange.ids;

  // The request is built from this one user message; unlike a language reply, it takes no history.
  // The content can be moved because nothing later in this function uses it.
  auto converting = convert_content(context.runtime, std::move(exchange.user_content));
  auto content = co_await std::move(converting);
  XCO_TRY(content);
  ai::api::ImageRequest request;
  request.model_id = std::move(model_id);
  request.content = std::move(*content);
  request.n = 1;
  request.size = xstd::SharedString("1024x1024");
  XLOG_TRACE_T(kImageTarget, "request={:?}", request);
  XLOG_DEBUG_T(kImageTarget, "user_message_id={}, assistant_message_id={}", ids.user_message_id,
               ids.assistant_message_id);

  auto generating = xruntime::spawn_runtime(context.runtime,
                                            generate_image(std::move(provider), std::move(request), context.client));
  auto generated = co_await std::move(generating);
  XCO_TRY(generated);

  // Showing the image and submitting it for storage happen in one update, so no other update can
  // come between them. If the update fails, that is logged and the reply still returns its thread
  // id.
  xlog::log_on_error(app.update([&](zuda::AppManager& manager) {
    zuda::App& a = manager.app();
    const auto message = targets.thread.read(a).message_entity(ids.assistant_message_id, a);
    if (!message) return;  // deleted meanwhile: neither shown nor stored
    message->update(a, [&](Message& assistant, zuda::Context<Message>&) { assistant.content = generated->content; });
    // The message is shown as part of its thread, so the thread's observers are told of the new
    // content too.
    a.notify_entity(targets.thread.entity_id());
    // Stored on its own: a stop from now on does not undo it.
    submit_reply(targets.write_lanes, ids.assistant_message_id,
                 StoredReply{.content = generated->content,
                             .provider_message_id = generated->provider_message_id,
                             .with_provider_message_id = true});
  }));
  co_return context.thread_id;
}

// ---- Waiting for a reply ------------------------------------------------------

// What the first reply of a conversation just started needs for its title.
// Shows a failed reply's error (`targets` name it); then, after the first
// message of a new conversation, asks for its title: the task ends with that
// request's outcome.
Future<xstd::Result<void>> wait_for_reply(Reply reply, ReplyTargets targets, std::optional<TitleRequest> title,
                                          WeakApp app) {
  const auto here = xlog::Location::current();
  auto outcome = co_await std::move(reply);
  // A failed reply does not end the task: once its error is shown, a new conversation still gets
  // its title request.
  if (!outcome) {
    auto shown = toast_error(app, targets, outcome.error());
    if (!shown) xlog::log_error_with_caller(here, xlog::error_report(shown.error()));
  }
  // Success even after a failed reply, whose error has been dealt with above.
  if (!title) co_return xstd::Result<void>();
  co_return co_await ask_for_title(std::move(*title), std::move(app));
}

// The flag makes start_conversation ignore further presses. It is set there and cleared by
// send_first_message or show_failed_creation, so each way out of a creation must reset it.
void set_storing(const zuda::Entity<TransientConversation>& transient, bool is_storing, zuda::App& app) {
  transient.update(app, [&](TransientConversation& input, zuda::Context<TransientConversation>&) {
    input.is_storing = is_storing;
  });
}

// In the update that opens the conversation start_conversation stored: the
// input's attachments and switch as they are now go with the typed text to
// it, before anything else can open another.
void send_first_message(const zuda::Entity<AIChatWindowState>& window_state,
                        const zuda::Entity<chat_app::AppState>& app_state, xstd::SharedString text, zuda::App& app) {
  const AIChatWindowState& window = window_state.read(app);
  const auto transient_entity = window.transient_conversation_entity;
  set_storing(transient_entity, false, app);
  const TransientConversation& transient = transient_entity.read(app);
  // Attachments and switch are copied out before the window moves on to the stored conversation,
  // so the send below does not depend on the input any more.
  std::vector<fs::path> files;
  for (const auto& file : transient.file_path_vec_entity.entities(app)) files.push_back(file.read(app));
  const bool is_web_search_enabled = transient.is_web_search_enabled;
  show_stored_conversation(window, app);
  send_conversation_threads_message(std::move(text), std::move(files), is_web_search_enabled, true, window_state,
                                    app_state, app);
}

// After start_conversation's creation failed: the input stays as it is.
Future<void> show_failed_creation(Task<xstd::Result<std::int64_t>> creating,
                                  zuda::Entity<AIChatWindowState> window_state, WeakApp app) {
  auto created = co_await std::move(creating);
  // On success there is nothing left to do, since the callback given to the creation has already
  // sent the first message.
  if (created) co_return;
  std::string reason = creation_failure(created.error());
  // Gone with the application: nothing to show.
  [[maybe_unused]] auto done = app.update([&](zuda::AppManager& manager) {
    zuda::App& a = manager.app();
    const AIChatWindowState& window = window_state.read(a);
    // Without this reset start_conversation would return at its `is_storing` check on every later
    // press. The typed text is left alone, so the user can simply try again.
    set_storing(window.transient_conversation_entity, false, a);
    toast(window.toaster, xstd::SharedString(std::move(reason)), a);
  });
}

}  // namespace

// Collects what the reply needs from the application now, while `app` is at hand, because the task
// runs on after this call. The task's result is the thread's id or the error that ended the reply.
Reply send_language_model_message(std::int64_t thread_id, xstd::SharedString text, std::vector<fs::path> files,
                                  bool is_web_search_enabled, const ai::provider::Provider& provider,
                                  const ai::api::Model& model, MessageTaskId task_id, ReplyTargets targets,
                                  zuda::App& app) {
  ReplyContext context = reply_context(thread_id,
                                       UserInput{.text = std::move(text),
                                                 .files = std::move(files),
                                                 .is_web_search_enabled = is_web_search_enabled,
                                                 .is_model_web_search_supported = model.is_web_search_supported()},
                                       task_id, std::move(targets), kLanguageTarget, app);
  // The part of the reply that is particular to language models; reply() runs it within the steps
  // shared with image replies. Provider and model are captured by copy, as the references end with
  // this call.
  Answer answer = [provider, model](ReplyContext context, WeakApp app, UserAssistantMessages exchange) {
    return language_answer(provider, model, std::move(context), std::move(app), std::move(exchange));
  };
  // `mutable` allows the context and the answer to be moved on into reply().
  return app.spawn([context = std::move(context), answer = std::move(answer)](WeakApp weak) mutable {
    return reply(std::move(context), std::move(weak), std::move(answer));
  });
}

// Works like send_language_model_message with image_answer as its middle part, and keeps just the
// model's id. Both web search fields of the input stay at their defaults.
Reply send_image_model_message(std::int64_t thread_id, xstd::SharedString text, std::vector<fs::path> files,
                               xstd::SharedString model_id, const ai::provider::Provider& provider,
                               MessageTaskId task_id, ReplyTargets targets, zuda::App& app) {
  // An image send never searches.
  ReplyContext context = reply_context(thread_id, UserInput{.text = std::move(text), .files = std::move(files)},
                                       task_id, std::move(targets), kImageTarget, app);
  Answer answer = [model_id = std::move(model_id), provider](ReplyContext context, WeakApp app,
                                                             UserAssistantMessages exchange) {
    // `model_id` is copied, not moved, because this lambda is not mutable and its captures are
    // const.
    return image_answer(model_id, provider, std::move(context), std::move(app), std::move(exchange));
  };
  return app.spawn([context = std::move(context), answer = std::move(answer)](WeakApp weak) mutable {
    return reply(std::move(context), std::move(weak), std::move(answer));
  });
}

// Each thread gets the same text and files but its own model, key and reply. With three threads,
// one of them without an available model, two replies start and one notice is shown.
// `is_new_conversation` decides whether the waiting tasks also ask for a title.
void send_conversation_threads_message(xstd::SharedString text, std::vector<fs::path> files,
                                       bool is_web_search_enabled, bool is_new_conversation,
                                       const zuda::Entity<AIChatWindowState>& window_state,
                                       const zuda::Entity<chat_app::AppState>& app_state, zuda::App& app) {
  XLOG_TRACE_T(kConversationLogTarget, "message_content={}, is_web_search_enabled={}", xstd::log_preview(text),
               is_web_search_enabled);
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
        xai_chat::provider_model_from_app_state_entity(thread.settings.provider_id, thread.settings.model_id,
                                                       app_state, app);
    if (offered == nullptr) {
      toast(toaster, xstd::SharedString("Please select a model"), app);
      // Skips this thread alone; the others are still sent to.
      continue;
    }
    // Copied, because `offered` points to a model held elsewhere and the calls below work on the
    // application while the reply outlives this loop.
    const ai::provider::Provider provider = offered->provider();
    const ai::api::Model model = offered->model();
    XLOG_DEBUG_T(kConversationLogTarget, "thread_id={}", thread_id);

    // Taken before the reply starts, since the reply carries the key in its context and the
    // waiting task is registered under the same one further down.
    const MessageTaskId key = registry.read(app).message_task_id();
    const ReplyTargets targets = reply_targets(window_state.read(app), thread_entity, model.name());
    // Threads of one conversation may mix language and image models. `text` and `files` are passed
    // as copies, as the next thread needs them again.
    Reply reply = model.as_language_model() != nullptr
                      ? send_language_model_message(thread_id, text, files, is_web_search_enabled, provider, model,
                                                    key, targets, app)
                      : send_image_model_message(thread_id, text, files, model.id(), provider, key, targets, app);
    std::optional<TitleRequest> title;
    if (is_new_conversation) {
      title = TitleRequest{.conversation_id = conversation_id,
                           .thread_id = thread_id,
                           .conversation = window.conversation_entity,
                           .previews = window.conversation_preview_vec_entity,
                           .app_state = app_state};
    }
    // The waiting task takes ownership of the reply, so the registry has a single task to hold for
    // each send to a thread.
    MessageTask waiting =
        app.spawn([reply = std::move(reply), targets, title = std::move(title)](WeakApp weak) mutable {
          return wait_for_reply(std::move(reply), std::move(targets), std::move(title), std::move(weak));
        });
    registry.update(app, [&](MessageTaskManager& tasks, zuda::Context<MessageTaskManager>&) {
      // A weak handle: the registry does not keep a thread alive that is otherwise gone.
      tasks.insert_task(key, std::move(waiting), thread_entity.downgrade());
    });
  }
}

// Sends the input's text and attachments to the open conversation. The order is fixed: check, copy
// the input out, empty it, then send the copies.
void send_conversation_message(const zuda::Entity<headless::text_area::TextArea>& text_area,
                               const zuda::Entity<AIChatWindowState>& window_state,
                               const zuda::Entity<chat_app::AppState>& app_state, zuda::App& app) {
  const AIChatWindowState& window = window_state.read(app);
  const auto toaster = window.toaster;
  const auto transient_entity = window.transient_conversation_entity;
  const TransientConversation& transient = transient_entity.read(app);
  // Text of nothing but white space counts as empty. Trimming serves this test only; the message
  // is sent as it was typed.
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
  // An id of 0 is taken to mean that no stored conversation is open.
  if (conversation.id == 0) {
    toast(toaster, xstd::SharedString("Unable to find conversation"), app);
    return;
  }
  // send_conversation_threads_message makes the same check, but by then the input would already be
  // empty and the user's text lost.
  if (conversation.thread_vec_entity.entities(app).empty()) {
    toast(toaster, xstd::SharedString("Unable to proceed with empty conversation threads"), app);
    return;
  }
  // An open conversation has its own web search switch; the input's switch is used for the first
  // message of a new one, in send_first_message.
  const bool is_web_search_enabled = conversation.is_web_search_enabled;

  // The text area and `message_content` each hold the text, so both are emptied; clearing one
  // would leave the other with the message just sent.
  text_area.update(app, [](headless::text_area::TextArea& area, zuda::Context<headless::text_area::TextArea>& cx) {
    area.set_text_notify_(xstd::SharedString(), cx);
    area.focus(cx);
  });
  transient_entity.update(app, [&](TransientConversation& emptied, zuda::Context<TransientConversation>&) {
    emptied.message_content.reset();
    emptied.is_web_search_enabled = false;
    emptied.file_path_vec_entity.clear(app);
  });
  // `false` because the conversation exists already, so no title is asked for.
  send_conversation_threads_message(std::move(text), std::move(files), is_web_search_enabled, false, window_state,
                                    app_state, app);
}

// Stores a new conversation and sends its first message once that is done. Nothing is emptied
// here: the input stays in place until the creation succeeds, so a failure costs the user nothing
// typed.
void start_conversation(const zuda::Entity<AIChatWindowState>& window_state,
                        const zuda::Entity<chat_app::AppState>& app_state, zuda::App& app) {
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
  // The text is fixed at the moment of the press, whereas attachments and the web search switch
  // are read when the conversation opens.
  xstd::SharedString text = *transient.message_content;
  const xmodels::TransientThread& thread = window.transient_thread_entity.read(app);
  // Checked before anything is stored, so a missing choice of model leaves no conversation behind.
  if (!thread.provider_id || !thread.model_id) {
    toast(toaster, xstd::SharedString("Please select a model"), app);
    return;
  }
  XLOG_DEBUG_T(kStartTarget, "start_conversation, provider_id={}, model_id={}", *thread.provider_id,
               *thread.model_id);
  // Set before the creation begins, so a second press finds the flag and returns at the check
  // above.
  set_storing(transient_entity, true, app);
  // The first message goes out in the update that opens the new
  // conversation, so a click on another one cannot take it.
  auto creating = create_conversation_and_threads(
      1, window_state, app,
      [window_state, app_state, text = std::move(text)](std::int64_t, zuda::App& opened) mutable {
        send_first_message(window_state, app_state, std::move(text), opened);
      });
  // Runs to its end whatever the window does meanwhile; no stop reaches it.
  app.spawn([creating = std::move(creating), window_state](WeakApp weak) mutable {
       return show_failed_creation(std::move(creating), std::move(window_state), std::move(weak));
     })
      .detach();
}

}  // namespace lomira_ai_chat::xai_chat
