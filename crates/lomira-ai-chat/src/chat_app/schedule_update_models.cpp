#include "lomira_ai_chat/chat_app/schedule_update_models.h"

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "xlog/xlog.h"
#include "xstd/co_try.h"
#include "xstd/truncate.h"
#include "xruntime/spawn_runtime.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/app/weak_app.h"
#include "zuda/entity/context.h"
#include "zuda/executor/dispatcher.h"
#include "zuda/future/future.h"
#include "zuda/future/oneshot.h"

namespace lomira_ai_chat::chat_app {
namespace {

using ai::provider::Provider;
using ai::provider::ProviderEntity;
using zuda::future::Future;

constexpr std::string_view kScheduleUpdateModelsLogTarget = "lomira_ai_chat::xapp::app_state::schedule_update_models";

Future<xstd::Result<std::vector<ai::api::Model>>> request_models(Provider provider) {
  auto requesting = provider.request_models();
  co_return co_await std::move(requesting);
}

// True once the provider's key is other than `tried` (at once when it
// already is), false when the application went away first.
Future<bool> key_changed(zuda::WeakApp app, ProviderEntity provider, std::optional<xstd::SharedString> tried) {
  auto [sender, changed] = zuda::future::oneshot<std::monostate>();
  const auto watching = app.update([&](zuda::AppManager& manager) {
    if (provider.read(manager.app()).api_key() != tried) {
      std::move(sender).send({});
      return;
    }
    // The registration is the application's alone: it ends when the key
    // changes (the callback declines) or with the application, whose drop of
    // the sender ends the wait. A guard held in this frame would keep the
    // registration, and through its sender this very wait, alive past the
    // application.
    manager.app()
        .on_notify_entity(provider,
                          [provider, tried, sender = std::move(sender)](zuda::AppManager& manager) mutable {
                            if (provider.read(manager.app()).api_key() == tried) return true;
                            std::move(sender).send({});
                            return false;
                          })
        .detach();
  });
  if (!watching) co_return false;
  co_return (co_await std::move(changed)).has_value();
}

Future<xstd::Result<void>> refresh_loop(zuda::WeakApp app, ProviderEntity provider, std::size_t position) {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  const std::shared_ptr<zuda::executor::PlatformDispatcher> clock = app.background_executor().dispatcher();
  const auto started = clock->now();
  int failures = 0;
  milliseconds next = next_models_request(milliseconds(0), kFirstModelsRequest, position);
  for (;;) {
    co_await app.background_executor().timer(started + next - clock->now());

    // 2. The name and a copy; a gone application ends the loop quietly.
    auto name = app.read_entity(provider, [](const Provider& state, zuda::Context<Provider>&) { return state.name(); });
    if (!name) co_return xstd::Result<void>();
    std::optional<xstd::SharedString> key;
    auto requesting = app.update([&](zuda::AppManager& manager) {
      Provider copy = ai::provider::provider_copy(manager.app(), provider);
      key = copy.api_key();
      return xruntime::spawn_runtime(manager.app(), request_models(std::move(copy)));
    });
    XCO_TRY(requesting);

    // 3, 4.
    auto models = co_await std::move(*requesting);
    bool wanted_a_key = false;
    if (models) {
      failures = 0;
      auto stored = app.update_entity(provider, [&](Provider& state, zuda::Context<Provider>& cx) {
        XLOG_DEBUG_T(kScheduleUpdateModelsLogTarget, "provider.name={}, models.len={}", *name, models->size());
        state.set_models_(std::move(*models));
        cx.notify();
      });
      if (!stored) xlog::log_error_with_caller(xlog::Location::current(), stored.error().report());
    } else {
      ++failures;
      wanted_a_key = models.error().root_cause() == ai::provider::format_provide_api_key(*name).view();
      // The error may hold what the server sent.
      XLOG_WARN_T(kScheduleUpdateModelsLogTarget, "{}",
                  xstd::truncate_text(std::move(models)
                                          .error()
                                          .context(fmt::format("Failed to request models, provider_name={}", *name))
                                          .report(),
                                      xstd::kLogPreviewLimit));
    }

    // 5. Without a key nothing but this answer can come: wait for a key, then
    // ask in the next slot.
    milliseconds wait = refresh_wait(failures);
    if (wanted_a_key) {
      if (!co_await key_changed(app, provider, std::move(key))) co_return xstd::Result<void>();
      failures = 0;
      wait = milliseconds(0);
    }
    next = next_models_request(duration_cast<milliseconds>(clock->now() - started), wait, position);
  }
}

}  // namespace

void schedule_update_models(const std::vector<ProviderEntity>& providers, zuda::App& app) {
  for (std::size_t position = 0; position < providers.size(); ++position) {
    app.spawn([provider = providers[position], position](zuda::WeakApp weak) {
         return refresh_loop(std::move(weak), provider, position);
       })
        .detach_and_log(app, xlog::Level::Warn);
  }
}

}  // namespace lomira_ai_chat::chat_app
