/*
 * Creates, updates and deletes prompts, first in the database and then in the in-memory list. Each
 * public function hands the database write to the runtime with spawn_runtime, then spawns a
 * continuation on the application that awaits the result and changes the list. A failed write ends
 * the continuation with its error before the list is touched, so the list does not run ahead of
 * the database. The returned task finishes after both steps.
 */
#include "lomira_ai_chat/xsettings/prompt.h"

#include <string_view>
#include <utility>

#include "list_edits.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/chat_db/prompt.h"
#include "xlog/result_ext.h"
#include "xlog/xlog.h"
#include "xruntime/spawn_runtime.h"
#include "xstd/co_try.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/app/weak_app.h"

namespace lomira_ai_chat::xsettings {

using xmodels::Prompt;
using zuda::future::Future;
using zuda::future::Task;

namespace {

// Log targets, one per operation, shared by its database step and its list step.
constexpr std::string_view kCreate = "lomira_ai_chat::xsettings::prompt::create_prompt";
constexpr std::string_view kUpdate = "lomira_ai_chat::xsettings::prompt::update_prompt";
constexpr std::string_view kDelete = "lomira_ai_chat::xsettings::prompt::delete_prompt";

// Takes the strings by value because a coroutine keeps its parameters in its own frame; references
// could dangle once create_prompt has returned.
Future<xstd::Result<std::int64_t>> insert(xstd::SharedString name, xstd::SharedString content) {
  XLOG_DEBUG_T(kCreate, "create_prompt");
  auto connection = co_await chat_db::MAIN_DB.acquire();
  XCO_TRY(connection);
  co_return co_await chat_db::create_prompt(*connection, name.to_string(), content.to_string());
}

Future<xstd::Result<void>> add_created(Task<xstd::Result<std::int64_t>> inserted, Prompt prompt, PromptList prompts,
                                       zuda::WeakApp app) {
  auto id = co_await std::move(inserted);
  XCO_TRY(id);
  XLOG_DEBUG_T(kCreate, "prompt_id={}", *id);
  // The id exists only once the row has been inserted, so the prompt travels here without one and
  // must get it before it joins the list, where update and delete look prompts up by id.
  prompt.id = *id;
  // A failure to reach the application is logged, not returned: the row is already stored, so the
  // task still reports success.
  xlog::log_on_error(app.update([&](zuda::AppManager& manager) {
    prompts.add_entity_object_first(std::move(prompt), manager.app());
  }));
  co_return xstd::Result<void>();
}

Future<xstd::Result<void>> rewrite(std::int64_t prompt_id, xstd::SharedString name, xstd::SharedString content) {
  XLOG_DEBUG_T(kUpdate, "update_prompt");
  auto connection = co_await chat_db::MAIN_DB.acquire();
  XCO_TRY(connection);
  co_return co_await chat_db::update_prompt(*connection, prompt_id, name.to_string(), content.to_string());
}

Future<xstd::Result<void>> apply_update(Task<xstd::Result<void>> rewritten, std::int64_t prompt_id,
                                        xstd::SharedString name, xstd::SharedString content, PromptList prompts,
                                        zuda::WeakApp app) {
  auto done = co_await std::move(rewritten);
  // Returns the database error with the list still showing the old name and content.
  if (!done) co_return done;
  XLOG_DEBUG_T(kUpdate, "prompt_id={}", prompt_id);
  xlog::log_on_error(app.update([&](zuda::AppManager& manager) {
    zuda::App& a = manager.app();
    const auto entity = prompts.entity(a, [&](const Prompt& prompt) { return prompt.id == prompt_id; });
    // The prompt may have left the list while the write was under way; then there is nothing to
    // change, and only the list's notification below goes out.
    if (entity) {
      entity->update(a, [&](Prompt& prompt, zuda::Context<Prompt>& cx) {
        prompt.name = std::move(name);
        prompt.content = std::move(content);
        // Tells observers of this one prompt; those that watch the list are told separately below.
        cx.notify();
      });
    }
    // Views that list the prompts (and filter them by name) follow the list.
    a.notify_entity(prompts.entity().entity_id());
  }));
  co_return xstd::Result<void>();
}

Future<xstd::Result<void>> delete_stored(std::int64_t prompt_id) {
  XLOG_DEBUG_T(kDelete, "delete_prompt");
  auto connection = co_await chat_db::MAIN_DB.acquire();
  XCO_TRY(connection);
  co_return co_await chat_db::delete_prompt(*connection, prompt_id);
}

Future<xstd::Result<void>> apply_delete(Task<xstd::Result<void>> removed, std::int64_t prompt_id, PromptList prompts,
                                        zuda::WeakApp app) {
  auto done = co_await std::move(removed);
  if (!done) co_return done;
  XLOG_DEBUG_T(kDelete, "prompt_id={}", prompt_id);
  xlog::log_on_error(app.update([&](zuda::AppManager& manager) {
    zuda::App& a = manager.app();
    // Matches by id rather than by position, since the list can change while the database deletion
    // is awaited.
    detail::remove_where(prompts, a, [&](const Prompt& prompt) { return prompt.id == prompt_id; });
    a.notify_entity(prompts.entity().entity_id());
  }));
  co_return xstd::Result<void>();
}

}  // namespace

Task<xstd::Result<void>> create_prompt(const xstd::SharedString& name, const xstd::SharedString& content,
                                       const PromptList& prompts, zuda::App& app) {
  auto inserted = xruntime::spawn_runtime(app, insert(name, content));
  // The lambda is not a coroutine itself: it moves its captures into add_created's by-value
  // parameters, so the running coroutine does not depend on the lambda's lifetime. It is mutable
  // because moving out of captures changes them.
  return app.spawn([inserted = std::move(inserted), prompt = Prompt{.name = name, .content = content},
                    prompts](zuda::WeakApp weak) mutable {
    return add_created(std::move(inserted), std::move(prompt), std::move(prompts), std::move(weak));
  });
}

Task<xstd::Result<void>> update_prompt(std::int64_t prompt_id, const xstd::SharedString& name,
                                       const xstd::SharedString& content, const PromptList& prompts, zuda::App& app) {
  // name and content are copied twice, once for the database write and once for the list change,
  // because the two run independently of this call and of each other's storage.
  auto rewritten = xruntime::spawn_runtime(app, rewrite(prompt_id, name, content));
  return app.spawn([rewritten = std::move(rewritten), prompt_id, name, content, prompts](zuda::WeakApp weak) mutable {
    return apply_update(std::move(rewritten), prompt_id, std::move(name), std::move(content), std::move(prompts),
                        std::move(weak));
  });
}

Task<xstd::Result<void>> delete_prompt(std::int64_t prompt_id, const PromptList& prompts, zuda::App& app) {
  auto removed = xruntime::spawn_runtime(app, delete_stored(prompt_id));
  // Capturing `prompts` by value gives the continuation its own handle, as the caller's reference
  // may be gone by the time the deletion ends.
  return app.spawn([removed = std::move(removed), prompt_id, prompts](zuda::WeakApp weak) mutable {
    return apply_delete(std::move(removed), prompt_id, std::move(prompts), std::move(weak));
  });
}

}  // namespace lomira_ai_chat::xsettings
