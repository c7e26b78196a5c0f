#include "xai_chat/reply_steps.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/chat_db/message.h"
#include "lomira_ai_chat/xai_chat/reply_store_pace.h"
#include "lomira_ai_chat/xai/response/compute_response_content.h"
#include "xlog/result_ext.h"
#include "xlog/xlog.h"
#include "http_client/app_client.h"
#include "xruntime/channel.h"
#include "xstd/co_try.h"
#include "zuda/future/poll_awaiter.h"
#include "zuda/future/waker.h"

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


// What a send took from the input, back in it. The input still empty gets
// it as it was; one typed in since keeps its text after the given-back text.
// A send to several threads gives it back once: the other threads find it
// there.
void give_back_input(const ReplyTargets& targets, const UserInput& input, zuda::App& app) {
  const TransientConversation& now = targets.input.read(app);
  const std::string_view sent = input.text.view();
  const std::string_view typed = now.message_content ? now.message_content->view() : std::string_view();
  const std::string separated = std::string(sent) + "\n\n";
  if (typed != sent && !typed.starts_with(separated)) {
    xstd::SharedString text(typed.empty() ? std::string(sent) : separated + std::string(typed));
    targets.input_text_area.update(app, [&](headless::text_area::TextArea& area,
                                            zuda::Context<headless::text_area::TextArea>& cx) {
      area.set_text_notify_(std::move(text), cx);
    });
  }
  auto attachments = now.file_path_vec_entity;
  std::vector<std::filesystem::path> attached;
  for (const auto& file : attachments.entities(app)) attached.push_back(file.read(app));
  for (const auto& file : input.files) {
    if (std::ranges::find(attached, file) == attached.end()) attachments.add_entity_object(file, app);
  }
}

// One statement: the content alone, or the content with the provider's
// message id (so no reader finds the one without the other).
Future<xstd::Result<void>> store_reply(std::int64_t message_id, StoredReply reply) {
  auto connection = co_await chat_db::MAIN_DB.acquire();
  XCO_TRY(connection);
  if (!reply.with_provider_message_id) {
    co_return co_await chat_db::update_message_content(*connection, message_id, std::move(reply.content));
  }
  co_return co_await chat_db::update_message_reply(*connection, message_id, std::move(reply.content),
                                                   std::move(reply.provider_message_id));
}

// The first failure among the writes of one reply that nobody awaits one by
// one: the reply reads it after each item and ends with it.
class FirstWriteFailure {
 public:
  void keep(xstd::Error error) {
    const std::lock_guard guard(lock_);
    if (!error_) error_ = std::move(error);
  }
  std::optional<xstd::Error> take() {
    const std::lock_guard guard(lock_);
    return std::exchange(error_, std::nullopt);
  }

 private:
  std::mutex lock_;
  std::optional<xstd::Error> error_;  // guarded by lock_
};

Future<xstd::Result<void>> store_reply_noting(std::int64_t message_id, StoredReply reply,
                                              std::shared_ptr<FirstWriteFailure> failure) {
  auto storing = store_reply(message_id, std::move(reply));
  auto stored = co_await std::move(storing);
  if (!stored) failure->keep(std::move(stored).error());
  co_return xstd::Result<void>();
}

// A write that writes nothing: awaited, it says that the writes queued
// before it in its lane have run.
Future<xstd::Result<void>> nothing_to_write() { co_return xstd::Result<void>(); }

using Items = xruntime::Channel<NextItem>;

// Step 6's reader, on the runtime: the stream's items in order, each with
// its generated files stored, up to its end or its first error, which are
// sent too. Ends early once the reply is gone (nobody receives). Logs how
// many it sent once the last is queued.
Future<void> pull_items(ResponseStream stream, std::shared_ptr<http_client::HttpClient> client, Items::Sender items,
                        std::string_view log_target) {
  for (std::size_t sent = 0;; ++sent) {
    NextItem item = co_await stream.next();
    const bool last = !item || !*item;
    if (!last && xai::has_parts_to_store(**item)) {
      auto storing = xai::compute_response_content(client, std::move(**item));
      ai::api::Response stored = co_await std::move(storing);
      **item = std::move(stored);
    }
    if (!items.send(std::move(item))) co_return;
    if (last) {
      XLOG_DEBUG_T(log_target, "stream_read items={}", sent + 1);
      co_return;
    }
  }
}

}  // namespace

void toast(const zuda::Entity<Toaster>& toaster, xstd::SharedString text, zuda::App& app) {
  toaster.update(app, [&](Toaster& shown, zuda::Context<Toaster>& cx) { xtoaster(shown, std::move(text), cx); });
}

std::string reply_failure_text(std::string_view message, std::string_view model,
                               const std::optional<xstd::SharedString>& conversation_name, bool conversation_shown) {
  if (conversation_shown) return std::string(message);
  const std::string_view name = conversation_name ? conversation_name->view() : std::string_view("Untitled");
  return fmt::format("{} in \"{}\": {}", model, name, message);
}

xstd::Result<void> toast_error(const WeakApp& app, const ReplyTargets& targets, const xstd::Error& error) {
  return app.update([&](zuda::AppManager& manager) {
    zuda::App& a = manager.app();
    // Read now, not at the send: the user may have moved on, and a new
    // conversation gets its name after its first reply.
    const std::int64_t conversation_id = targets.thread.read(a).conversation_id;
    const bool shown = targets.shown_conversation.read(a).id == conversation_id;
    std::optional<xstd::SharedString> name;
    if (const auto preview = targets.conversation_previews.entity(
            a, [&](const xmodels::ConversationPreview& listed) { return listed.id == conversation_id; })) {
      name = preview->read(a).name;
    }
    xstd::SharedString text(reply_failure_text(error.message(), targets.model_name.view(), name, shown));
    toast(targets.toaster, std::move(text), a);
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


ReplyUnderWay::~ReplyUnderWay() {
  if (!lanes_) return;
  lanes_->submit({chat_db::WriteSubject::Message, mark_.message_id},
                 [mark = mark_] { return chat_db::clear_reply_mark(mark); });
}


ReplyTargets reply_targets(const AIChatWindowState& window, zuda::Entity<Thread> thread, xstd::SharedString model_name) {
  return ReplyTargets{
      .message_task_manager = window.message_task_manager,
      .thread = std::move(thread),
      .toaster = window.toaster,
      .write_lanes = window.write_lanes,
      .link_sources = window.link_sources,
      .input = window.transient_conversation_entity,
      .input_text_area = window.conversation_input_text_area,
      .model_name = std::move(model_name),
      .shown_conversation = window.conversation_entity,
      .conversation_previews = window.conversation_preview_vec_entity,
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


namespace {

using CreatedRows = std::shared_ptr<std::optional<UserAssistantMessages>>;

Future<xstd::Result<void>> create_into(xstd::SharedString text, std::int64_t thread_id, CreatedRows created) {
  auto creating = create_user_assistant_messages(std::move(text), thread_id);
  auto rows = co_await std::move(creating);
  XCO_TRY(rows);
  *created = std::move(*rows);
  co_return xstd::Result<void>();
}

// Step 1 in the thread's lane of new messages: the rows of two sends to one
// thread are made one send after another, in the order the sends joined the
// lane, so their ids follow the sends; and each send's step 2, woken only
// once its rows exist, runs before the next one's (main-thread jobs run in
// the order they are woken), so the thread lists them in that order too. A
// chain dropped from now on leaves its rows to be made.
Future<xstd::Result<UserAssistantMessages>> create_in_send_order(chat_db::WriteLanes lanes, xstd::SharedString text,
                                                                 std::int64_t thread_id) {
  auto created = std::make_shared<std::optional<UserAssistantMessages>>();
  auto creating =
      lanes.write({chat_db::WriteSubject::ThreadMessages, thread_id},
                  [text = std::move(text), thread_id, created] { return create_into(text, thread_id, created); });
  auto done = co_await std::move(creating);
  XCO_TRY(done);
  co_return std::move(created->value());
}

// Step 1 and 2: the two rows, then the assistant message mapped to the
// reply's task and both messages shown.
Future<xstd::Result<UserAssistantMessages>> open_exchange(ReplyContext context, WeakApp app) {
  const auto& targets = context.targets;
  auto creating = create_in_send_order(targets.write_lanes, context.input.text, context.thread_id);
  auto rows = co_await std::move(creating);
  XCO_TRY(rows);
  const MessageIds ids = rows->ids;

  auto mapped = app.update_entity(targets.message_task_manager,
                                  [&](MessageTaskManager& tasks, zuda::Context<MessageTaskManager>&) {
                                    tasks.insert_message_task_id(ids.assistant_message_id, context.task_id);
                                  });
  XCO_TRY(mapped);
  xlog::log_on_error(app.update([&](zuda::AppManager& manager) {
    add_user_assistant_messages(targets.thread.read(manager.app()), ids, std::move(rows->user_content), manager.app());
  }));
  co_return std::move(*rows);
}

// Step 3: the user content, computed and stored on the runtime, put on the
// user message; then the kind's own steps.
Future<xstd::Result<std::int64_t>> answer_exchange(ReplyContext context, WeakApp app, MessageIds ids, Answer answer) {
  const auto& targets = context.targets;
  auto computing = xruntime::spawn_runtime(
      context.runtime, user_content_task(Task<xstd::Result<MessageIds>>::ready(ids), context.input, context.client,
                                         targets.link_sources));
  auto computed = co_await std::move(computing);
  XCO_TRY(computed);
  xlog::log_on_error(update_message(app, targets.thread, ids.user_message_id,
                                    [&](Message& user) { user.content = computed->user_content; }));
  auto answering = answer(std::move(context), std::move(app), std::move(*computed));
  co_return co_await std::move(answering);
}

}  // namespace

Future<xstd::Result<std::int64_t>> reply(ReplyContext context, WeakApp app, Answer answer) {
  auto opening = open_exchange(context, app);
  auto exchange = co_await std::move(opening);
  // Before the messages exist there is nothing to complete; what was sent
  // is in no row, so it goes back where it was typed.
  if (!exchange) {
    // Gone with the application: nobody is left to type it again.
    [[maybe_unused]] auto given_back = app.update(
        [&](zuda::AppManager& manager) { give_back_input(context.targets, context.input, manager.app()); });
    co_return std::unexpected(std::move(exchange).error());
  }
  const ReplyUnderWay under_way(context.targets.write_lanes, exchange->reply_mark.value());
  auto thread = context.targets.thread;
  auto answering = answer_exchange(std::move(context), app, exchange->ids, std::move(answer));
  auto completing = complete_after(std::move(answering), std::move(thread), exchange->ids.assistant_message_id,
                                   std::move(app));
  co_return co_await std::move(completing);
}

Future<xstd::Result<std::int64_t>> complete_after(Future<xstd::Result<std::int64_t>> steps, zuda::Entity<Thread> thread,
                                                  std::int64_t message_id, WeakApp app) {
  auto outcome = co_await std::move(steps);
  auto marked = update_message(app, thread, message_id,
                               [](Message& message) { message.async_status = AsyncStatus::Completed; });
  XCO_TRY(marked);
  co_return outcome;
}


Future<Opened> open_stream(ai::provider::Provider provider, ai::api::Request request) {
  auto opening = provider.request_stream_language(std::move(request));
  auto stream = co_await std::move(opening);
  co_return Opened{std::move(stream)};
}


namespace {

// The message's content as it is now, none once the message is gone.
std::optional<StoredReply> reply_now(const zuda::Entity<Thread>& thread, std::int64_t message_id,
                                     bool with_provider_message_id, zuda::App& app) {
  const auto message = thread.read(app).message_entity(message_id, app);
  if (!message) return std::nullopt;
  const Message& now = message->read(app);
  return StoredReply{.content = now.content,
                     .provider_message_id = now.provider_message_id,
                     .with_provider_message_id = with_provider_message_id};
}

std::size_t length_of(const StoredReply& reply) { return reply.content ? paced_length(*reply.content) : 0; }

// The stores of one streaming reply, paced by the length of its content
// (reply_store_pace.h); a new provider message id is stored at once. Its
// reading loop and the store after a quiet second share it, both on the
// main thread.
struct PacedStores {
  ReplyStorePace pace;
  std::optional<xstd::SharedString> stored_id;
  bool catching_up = false;

  bool unstored(const StoredReply& reply) const {
    return length_of(reply) != pace.stored_length() || reply.provider_message_id != stored_id;
  }
  bool due(const StoredReply& reply, ReplyStorePace::Instant now) const {
    return reply.provider_message_id != stored_id || pace.due(length_of(reply), now);
  }
  void stored(const StoredReply& reply, ReplyStorePace::Instant now) {
    pace.stored(length_of(reply), now);
    stored_id = reply.provider_message_id;
  }
};

// Once the pace's second has passed with pieces unstored and no piece since
// to store them, stores what the message holds.
Future<void> store_when_quiet(WeakApp app, std::shared_ptr<PacedStores> paced, zuda::Entity<Thread> thread,
                              std::int64_t message_id, chat_db::WriteLanes lanes,
                              std::shared_ptr<FirstWriteFailure> failure) {
  const auto& clock = *app.background_executor().dispatcher();
  for (;;) {
    auto waiting = app.background_executor().timer(paced->pace.deadline() - clock.now());
    co_await std::move(waiting);
    auto read = app.update([&](zuda::AppManager& manager) {
      return reply_now(thread, message_id, /*with_provider_message_id=*/true, manager.app());
    });
    if (!read || !*read || !paced->unstored(**read)) break;
    const auto now = clock.now();
    // A piece was stored since: its own second runs from then.
    if (!paced->due(**read, now)) continue;
    paced->stored(**read, now);
    lanes.submit(
        {chat_db::WriteSubject::Message, message_id},
        [message_id, reply = std::move(**read), failure] { return store_reply_noting(message_id, reply, failure); },
        chat_db::Queued::Drop);
    break;
  }
  paced->catching_up = false;
}


// Items that arrived together, up to the stream's end or its error if one
// of them is that.
struct Arrived {
  // The responses among them, and what they carry.
  std::size_t items = 0;
  std::optional<xstd::SharedString> provider_message_id;
  std::vector<ai::api::Content> contents;
  // Set when the stream ended with them: true at its end, false at its
  // error, which `error` holds.
  std::optional<bool> end;
  std::optional<xstd::Error> error;
};

// Whether `next` ended the stream (its end or its error); else its
// response joins `pieces`.
bool add_arrived(NextItem& next, Arrived& pieces, std::string_view log_target) {
  if (!next) {
    pieces.end = true;
    return true;
  }
  if (!*next) {
    pieces.end = false;
    pieces.error = std::move(*next).error();
    return true;
  }
  ai::api::Response& item = **next;
  XLOG_TRACE_T(log_target, "response_next={:?}", item);
  ++pieces.items;
  if (item.provider_message_id) pieces.provider_message_id = std::move(item.provider_message_id);
  if (auto content = item.take_content()) pieces.contents.push_back(std::move(*content));
  return false;
}

// `first`, then the items queued behind it, taken as they stand: a fast
// reply queues a word a piece, and a copy of the queue to put `first` in
// front would be as large as the queue.
Arrived pieces_before_end(NextItem first, std::vector<NextItem> queued, std::string_view log_target) {
  Arrived pieces;
  if (add_arrived(first, pieces, log_target)) return pieces;
  pieces.contents.reserve(queued.size() + 1);
  for (NextItem& next : queued) {
    if (add_arrived(next, pieces, log_target)) break;
  }
  return pieces;
}

// Gives the main loop a turn (its input, a frame that is due, the other
// jobs) before the caller goes on: a reply that comes faster than it is
// merged never holds the window's frames back.
auto main_loop_turn() {
  return zuda::future::PollAwaiter(
      [yielded = false](const zuda::future::Waker& waker) mutable -> std::optional<std::monostate> {
        if (std::exchange(yielded, true)) return std::monostate{};
        waker.wake();
        return std::nullopt;
      });
}

// How long a merge waits for a frame that shows it before the next merge
// goes ahead without one: a hidden window draws no frames, and its reply is
// still merged and stored.
constexpr std::chrono::milliseconds kFrameWaitBound{100};

// The next frame of a window that shows the streamed message, awaited by
// the read loop after each merge. At most one frame callback is registered
// at a time: a wait the bound ended leaves its callback for the next wait.
struct FrameWait {
  bool registered = false;
  bool started = false;
  std::optional<zuda::future::Waker> waker;

  void start() {
    started = true;
    if (waker) waker->wake();
  }
};

// Lets go of the waiting job's waker when the wait ends or is dropped (a
// stopped reply): the window's callback may outlive the wait.
struct ForgetsWaker {
  explicit ForgetsWaker(std::shared_ptr<FrameWait> waiting) : wait(std::move(waiting)) {}
  ForgetsWaker(const ForgetsWaker&) = delete;
  ForgetsWaker& operator=(const ForgetsWaker&) = delete;
  ~ForgetsWaker() { wait->waker.reset(); }

  std::shared_ptr<FrameWait> wait;
};

auto frame_started(std::shared_ptr<FrameWait> wait) {
  return zuda::future::PollAwaiter(
      [wait = std::move(wait)](const zuda::future::Waker& waker) -> std::optional<std::monostate> {
        if (wait->started) return std::monostate{};
        wait->waker = waker;
        return std::nullopt;
      });
}

Future<void> start_after(WeakApp app, std::chrono::nanoseconds bound, std::shared_ptr<FrameWait> wait) {
  auto waiting = app.background_executor().timer(bound);
  co_await std::move(waiting);
  wait->start();
}

// Resumes once a window that shows `message` starts its next frame, so
// that the pieces arriving while a frame is pending or drawn are merged
// together after it: the window draws at its own rate, and each frame
// shows everything that came before it. At most kFrameWaitBound later; with
// no window showing the message, after one main-loop turn.
Future<void> next_frame_showing(WeakApp app, zuda::EntityId message, std::shared_ptr<FrameWait> wait) {
  wait->started = false;
  if (!wait->registered) {
    auto registered = app.update([&](zuda::AppManager& manager) {
      return manager.on_next_frame_showing(message, [wait](zuda::App&) {
        wait->registered = false;
        wait->start();
      });
    });
    if (!registered || !*registered) {
      auto turn = main_loop_turn();
      co_await std::move(turn);
      co_return;
    }
    wait->registered = true;
  }
  const ForgetsWaker forgets{wait};
  // Dropped once the frame has started: its timer goes with it.
  auto bound = app.foreground_executor().spawn(start_after(app, kFrameWaitBound, wait));
  auto started = frame_started(wait);
  co_await std::move(started);
}

}  // namespace

// Step 6: items until the end of the stream or the first error. The reader
// runs ahead on the runtime; this loop merges on the main thread the items
// that came since it last looked, waits after each merge for the next frame
// that shows the message (next_frame_showing) and, at the pace of
// PacedStores, hands the content to
// the message's write lane, where a write not started yet gives way to the
// newer one. Content left unstored by the pace is stored a second after the
// last store at the latest, by a store that waits beside the loop.
Future<xstd::Result<std::int64_t>> read_stream(ReplyContext context, WeakApp app, std::int64_t assistant_id,
                                                ResponseStream stream) {
  const auto& thread = context.targets.thread;
  const chat_db::WriteLanes& lanes = context.targets.write_lanes;
  const chat_db::WriteKey key{chat_db::WriteSubject::Message, assistant_id};
  auto channel = Items::open();
  Items::Receiver items = std::move(channel.second);
  // Dropping it (a stop) aborts the reader, which drops the stream.
  auto reader =
      xruntime::spawn_runtime(context.runtime, pull_items(std::move(stream), context.client, std::move(channel.first), context.log_target));
  auto failure = std::make_shared<FirstWriteFailure>();
  const auto& clock = *app.background_executor().dispatcher();
  auto paced = std::make_shared<PacedStores>();
  // Dropped with the loop: the end of the stream, its error or a stop
  // stores (or drops) what is left.
  std::optional<Task<void>> catching_up;
  auto frame_wait = std::make_shared<FrameWait>();
  // The streamed message, once a merge has found it.
  std::optional<zuda::EntityId> shown;

  for (;;) {
    auto receiving = items.recv();
    auto received = co_await std::move(receiving);
    // The reader ended without the stream's end: the runtime cancelled it.
    if (!received) co_return std::unexpected(xstd::Error(std::string(xruntime::kTaskCancelled)));
    // The items that queued up behind it while the main thread was busy go
    // with it: one join of the reply's text, one notification and one store
    // check however many pieces came.
    Arrived pieces = pieces_before_end(std::move(*received), items.take_queued(), context.log_target);

    if (pieces.items > 0) {
      auto merged = app.update([&](zuda::AppManager& manager) -> std::optional<StoredReply> {
        zuda::App& a = manager.app();
        const Thread& answering = thread.read(a);
        answering.add_message_content_(assistant_id, std::move(pieces.provider_message_id),
                                       std::move(pieces.contents), a);
        // A piece changes its message alone: the message's view draws
        // again, not every view that reads the thread (the input reads its
        // settings).
        if (const auto message = answering.message_entity(assistant_id, a)) {
          a.notify_entity(message->entity_id());
          shown = message->entity_id();
        }
        return reply_now(thread, assistant_id, /*with_provider_message_id=*/true, a);
      });
      XCO_TRY(merged);
      // None: the message was deleted, and the items are discarded.
      if (*merged) {
        const auto now = clock.now();
        if (!paced->due(**merged, now)) {
          if (!paced->catching_up) {
            paced->catching_up = true;
            catching_up =
                app.foreground_executor().spawn(store_when_quiet(app, paced, thread, assistant_id, lanes, failure));
          }
        } else {
          paced->stored(**merged, now);
          lanes.submit(
              key,
              [assistant_id, reply = std::move(**merged), failure] {
                return store_reply_noting(assistant_id, reply, failure);
              },
              chat_db::Queued::Drop);
          if (auto failed = failure->take()) co_return std::unexpected(std::move(*failed));
        }
      }
    }

    if (!pieces.end) {
      if (shown) {
        auto frame = next_frame_showing(app, *shown, frame_wait);
        co_await std::move(frame);
      } else {
        auto turn = main_loop_turn();
        co_await std::move(turn);
      }
      continue;
    }
    if (*pieces.end) break;
    // An error: the items before it are stored before the reply ends.
    catching_up.reset();
    auto last = app.update([&](zuda::AppManager& manager) {
      return reply_now(thread, assistant_id, /*with_provider_message_id=*/true, manager.app());
    });
    XCO_TRY(last);
    const bool unstored = *last && paced->unstored(**last);
    auto flushing = unstored ? write_reply(lanes, assistant_id, std::move(**last), chat_db::Queued::Keep)
                             : lanes.write(key, &nothing_to_write);
    auto flushed = co_await std::move(flushing);
    XCO_TRY(flushed);
    if (auto failed = failure->take()) co_return std::unexpected(std::move(*failed));
    co_return std::unexpected(std::move(*pieces.error));
  }

  catching_up.reset();
  auto final_content = app.update([&](zuda::AppManager& manager) {
    return reply_now(thread, assistant_id, /*with_provider_message_id=*/false, manager.app());
  });
  XCO_TRY(final_content);
  // After the item writes still queued: the newest of them stores the
  // provider's message id.
  auto writing = *final_content ? write_reply(lanes, assistant_id, std::move(**final_content), chat_db::Queued::Keep)
                                : lanes.write(key, &nothing_to_write);
  auto written = co_await std::move(writing);
  XCO_TRY(written);
  if (auto failed = failure->take()) co_return std::unexpected(std::move(*failed));
  co_return context.thread_id;
}

Future<xstd::Result<ai::api::Response>> generate_image(ai::provider::Provider provider, ai::api::ImageRequest request,
                                                       std::shared_ptr<http_client::HttpClient> client) {
  auto requesting = provider.request_image(std::move(request));
  auto reply = co_await std::move(requesting);
  XCO_TRY(reply);
  auto storing = xai::compute_response_content(std::move(client), std::move(*reply));
  co_return co_await std::move(storing);
}


}  // namespace lomira_ai_chat::xai_chat
