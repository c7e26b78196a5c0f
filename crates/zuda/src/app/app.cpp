#include "zuda/app/app.h"

namespace zuda::app {
namespace {

template <typename... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};

}  // namespace

App::App() = default;
App::~App() = default;

AppManager::AppManager() : app_(std::make_unique<App>()) {}
AppManager::~AppManager() = default;

void App::push_effect(Effect effect) {
  if (const auto* notify = std::get_if<Effect::NotifyEntity>(&effect.variant)) {
    if (!pending_entity_notifications_.insert(notify->emitter).second) return;
  } else if (const auto* notify = std::get_if<Effect::NotifyGlobal>(&effect.variant)) {
    if (!pending_global_notifications_.insert(notify->global_type).second) return;
  }
  pending_effects_.push_back(std::move(effect));
}

void App::notify_entity(entity::EntityId id) {
  // Windows that read the entity during their last draw are marked dirty here
  // once windows exist; a window in its draw phase only records the entity.
  push_effect(Effect::NotifyEntity{id});
}

void App::refresh() { push_effect(Effect::Refresh{}); }

void App::defer(DeferredCallback callback) { push_effect(Effect::Defer{std::move(callback)}); }

void AppManager::flush_effects() {
  App& app = *app_;
  while (true) {
    release_dropped_entities();
    // Focus handles whose count fell to zero are purged here once they exist.
    if (app.pending_effects_.empty()) break;
    Effect effect = std::move(app.pending_effects_.front());
    app.pending_effects_.pop_front();
    handle(std::move(effect));
  }
}

void AppManager::release_dropped_entities() {
  App& app = *app_;
  while (true) {
    auto released = app.entity_manager_.drain_dropped();
    if (released.empty()) return;
    for (auto& [id, state] : released) {
      // The entity's listeners and observers are discarded and its release
      // listeners run here once subscriber sets exist.
      state.reset();
    }
    // Destroyed states and release listeners may have dropped further handles.
  }
}

void AppManager::handle(Effect effect) {
  App& app = *app_;
  std::visit(Overloaded{
                 [&](Effect::NotifyEntity& notify) { app.pending_entity_notifications_.erase(notify.emitter); },
                 [&](Effect::NotifyEntityEvent&) {},
                 [&](Effect::NewEntity&) {},
                 [&](Effect::Refresh&) {
                   // Every open window gets its refresh and dirty flags here once windows exist.
                 },
                 [&](Effect::NotifyGlobal& notify) { app.pending_global_notifications_.erase(notify.global_type); },
                 [&](Effect::Defer& deferred) { deferred.callback(*this); },
             },
             effect.variant);
}

void AppManager::flush_windows() {
  // Windows draw and the queued windows open here once windows exist.
}

}  // namespace zuda::app
