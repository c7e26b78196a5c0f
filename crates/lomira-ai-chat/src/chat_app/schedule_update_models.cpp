#include "lomira_ai_chat/chat_app/schedule_update_models.h"

#include <chrono>
#include <memory>
#include <utility>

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
    auto requesting = app.update([&](zuda::AppManager& manager) {
      return xruntime::spawn_runtime(manager.app(), request_models(ai::provider::provider_copy(manager.app(), provider)));
    });
    XCO_TRY(requesting);

    // 3, 4.
    auto models = co_await std::move(*requesting);
    if (!models) {
      ++failures;
      // The error may hold what the server sent.
      XLOG_WARN_T(kScheduleUpdateModelsLogTarget, "{}",
                  xstd::truncate_text(std::move(models)
                                          .error()
                                          .context(fmt::format("Failed to request models, provider_name={}", *name))
                                          .report(),
                                      xstd::kLogPreviewLimit));
    } else {
      failures = 0;
      auto stored = app.update_entity(provider, [&](Provider& state, zuda::Context<Provider>& cx) {
        XLOG_DEBUG_T(kScheduleUpdateModelsLogTarget, "provider.name={}, models.len={}", *name, models->size());
        state.set_models_(std::move(*models));
        cx.notify();
      });
      if (!stored) xlog::log_error_with_caller(xlog::Location::current(), stored.error().report());
    }
    next = next_models_request(duration_cast<milliseconds>(clock->now() - started), refresh_wait(failures), position);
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
