/*
 * Stores thread and conversation settings in the main database without making the caller wait.
 * Each public function wraps a store coroutine in a closure, queues it in the write lane of its
 * subject and id, and hands the resulting future to the runtime, whose task carries the outcome
 * back. A connection is acquired only when the store coroutine runs, and failing to get one ends
 * the write with that error.
 */
#include "lomira_ai_chat/xai_chat/settings.h"

#include <string_view>
#include <utility>

#include "lomira_ai_chat/chat_db/conversation.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/chat_db/thread.h"
#include "xlog/xlog.h"
#include "xruntime/spawn_runtime.h"
#include "xstd/co_try.h"

namespace lomira_ai_chat::xai_chat {

namespace {

using chat_db::Queued;
using chat_db::WriteSubject;
using zuda::future::Future;
using zuda::future::Task;

constexpr std::string_view kThreadTarget = "lomira_ai_chat::xai_chat::thread::update_thread";
constexpr std::string_view kConversationTarget =
    "lomira_ai_chat::xai_chat::conversation::update_conversation_provider_id";

// Takes the thread by value so that the coroutine frame owns its copy across both suspensions,
// whatever becomes of the closure that started it.
Future<xstd::Result<void>> store_thread(xmodels::Thread thread) {
  auto connection = co_await chat_db::MAIN_DB.acquire();
  // Returns the error early; the dereference below needs a connection that was really acquired.
  XCO_TRY(connection);
  co_return co_await chat_db::update_thread(*connection, thread);
}

Future<xstd::Result<void>> store_thread_provider_id_model_id(std::int64_t thread_id, xstd::SharedString provider_id,
                                                             xstd::SharedString model_id) {
  auto connection = co_await chat_db::MAIN_DB.acquire();
  XCO_TRY(connection);
  co_return co_await chat_db::update_thread_provider_id_model_id(*connection, thread_id, std::move(provider_id),
                                                             std::move(model_id));
}

Future<xstd::Result<void>> store_conversation_provider_id(std::int64_t conversation_id,
                                                          xstd::SharedString provider_id) {
  XLOG_DEBUG_T(kConversationTarget, "update_conversation_provider_id, conversation_id={}", conversation_id);
  auto connection = co_await chat_db::MAIN_DB.acquire();
  XCO_TRY(connection);
  co_return co_await chat_db::update_conversation_provider_id(*connection, conversation_id, std::move(provider_id));
}

}  // namespace

// The closure copies the thread during the call, so the reference need not outlive it and later
// edits to the thread are not part of this write.
Task<xstd::Result<void>> update_thread(const xmodels::Thread& thread, const chat_db::WriteLanes& write_lanes,
                                       zuda::App& app) {
  XLOG_DEBUG_T(kThreadTarget, "update_thread, thread={:?}", thread);
  // Every setting is in the snapshot: the older ones still waiting add nothing.
  auto written = write_lanes.write(
      {WriteSubject::Thread, thread.id}, [thread] { return store_thread(thread); }, Queued::Drop);
  return xruntime::spawn_runtime(app, std::move(written));
}

// Uses the same lane key as update_thread, which keeps the two kinds of write to one thread in
// order.
Task<xstd::Result<void>> update_thread_provider_id_model_id(std::int64_t thread_id, xstd::SharedString provider_id,
                                                            xstd::SharedString model_id,
                                                            const chat_db::WriteLanes& write_lanes, zuda::App& app) {
  // Two columns only: a waiting snapshot of the others still runs first.
  auto written = write_lanes.write({WriteSubject::Thread, thread_id}, [=] {
    return store_thread_provider_id_model_id(thread_id, provider_id, model_id);
  });
  return xruntime::spawn_runtime(app, std::move(written));
}

// Each write replaces the same single value, so only the newest waiting one matters: with A and B
// still waiting, queuing C drops both. The subject differs from the thread writes, so an equal id
// there shares no lane with this one.
Task<xstd::Result<void>> update_conversation_provider_id(std::int64_t conversation_id, xstd::SharedString provider_id,
                                                         const chat_db::WriteLanes& write_lanes, zuda::App& app) {
  auto written = write_lanes.write(
      {WriteSubject::ConversationProviderId, conversation_id},
      [=] { return store_conversation_provider_id(conversation_id, provider_id); }, Queued::Drop);
  return xruntime::spawn_runtime(app, std::move(written));
}

}  // namespace lomira_ai_chat::xai_chat
