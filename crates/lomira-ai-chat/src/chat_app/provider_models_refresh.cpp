#include "lomira_ai_chat/chat_app/provider_models_refresh.h"

#include <algorithm>
#include <utility>

#include "ai_ui/provider_model_select/provider_models.h"
#include "lomira_ai_chat/chat_app/compute_provider_models.h"
#include "xruntime/spawn_runtime.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/app/weak_app.h"
#include "zuda/future/future.h"
#include "zuda/future/task.h"

namespace lomira_ai_chat::chat_app {

struct ProviderModelsRefresh::Shared {
  zuda::WeakEntity<AppState> app_state;
  // The copies the last computation started from; none before the first.
  std::vector<ai::provider::Provider> computed_from;
  LatestTickets tickets;
};

namespace {

using ai::provider::Provider;
using ai::provider::ProviderModel;
using zuda::future::Future;
using zuda::future::Task;

bool same_states(const std::vector<Provider>& a, const std::vector<Provider>& b) {
  return std::ranges::equal(a, b, [](const Provider& x, const Provider& y) { return x.is_same_state(y); });
}

// 2. On a runtime worker.
Future<std::vector<ProviderModel>> compute(std::vector<Provider> providers) {
  co_return compute_provider_models(providers);
}

// After 3, on a runtime worker: the list a new one replaced is freed there,
// where its thousands of models cost the main thread nothing (unless a
// reader still holds it, as an open picker does).
Future<void> release(ai_ui::provider_model_select::ProviderModelList replaced) {
  replaced.reset();
  co_return;
}

// 3. Back on the main thread.
Future<void> show(Task<xstd::Result<std::vector<ProviderModel>>> computing,
                  std::shared_ptr<ProviderModelsRefresh::Shared> shared, std::uint64_t ticket, zuda::WeakApp app) {
  xstd::Result<std::vector<ProviderModel>> models = co_await std::move(computing);
  if (!models) co_return;  // the runtime shut down: the application quits
  [[maybe_unused]] auto shown = app.update([&](zuda::AppManager& manager) {
    const auto app_state = shared->app_state.upgrade();
    if (!app_state || !shared->tickets.take(ticket)) return;
    zuda::App& a = manager.app();
    ai_ui::provider_model_select::ProviderModelList replaced = ai_ui::provider_model_select::replace_provider_models(
        app_state->read(a).provider_model_vec_entity, std::move(*models), a);
    xruntime::spawn_runtime(a, release(std::move(replaced))).detach();
  });
}

}  // namespace

ProviderModelsRefresh::ProviderModelsRefresh(zuda::WeakEntity<AppState> app_state)
    : shared_(std::make_shared<Shared>(Shared{.app_state = std::move(app_state), .computed_from = {}, .tickets = {}})) {}

void ProviderModelsRefresh::providers_notified(zuda::App& app) const {
  // 1.
  const auto app_state = shared_->app_state.upgrade();
  if (!app_state) return;
  std::vector<Provider> providers;
  for (const auto& entity : app_state->read(app).provider_vec_entity.entities(app)) {
    providers.push_back(entity.read(app));
  }
  if (!shared_->computed_from.empty() && same_states(providers, shared_->computed_from)) return;
  shared_->computed_from = providers;
  const std::uint64_t ticket = shared_->tickets.start();

  auto computing = xruntime::spawn_runtime(app, compute(std::move(providers)));
  app.spawn([computing = std::move(computing), shared = shared_, ticket](zuda::WeakApp weak) mutable {
       return show(std::move(computing), std::move(shared), ticket, std::move(weak));
     })
      .detach();
}

}  // namespace lomira_ai_chat::chat_app
