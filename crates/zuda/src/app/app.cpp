#include "zuda/app/app.h"
#include <string>

#include "xlog/fatal.h"

namespace zuda::app {
namespace {

// A flush that handles this many effects is most likely fed by observers
// that notify each other forever.
constexpr std::uint64_t kRunawayFlushEffects = 100'000;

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

subscription::Subscription App::new_subscription(entity::EntityId emitter, EventListener listener) {
  return insert_deferred(entity_event_listeners_, emitter, std::move(listener));
}

void App::notify_global(xstd::TypeId type) { push_effect(Effect::NotifyGlobal{type}); }

util::AnyBox* App::find_global(xstd::TypeId type) {
  const auto it = globals_.find(type);
  return it != globals_.end() && it->second ? &it->second : nullptr;
}

const util::AnyBox* App::find_global(xstd::TypeId type) const {
  const auto it = globals_.find(type);
  return it != globals_.end() && it->second ? &it->second : nullptr;
}

void App::missing_global(std::string_view type_name, xlog::Location caller) {
  std::string message = "no global of type ";
  message.append(type_name).append(" exists");
  xlog::fatal(message, caller);
}

void AppManager::flush_effects() {
  App& app = *app_;
  if (app.flush_depth_++ == 0) app.effects_this_flush_ = 0;
  while (true) {
    release_dropped_entities();
    // Focus handles whose count fell to zero are purged here once they exist.
    if (app.pending_effects_.empty()) break;
    Effect effect = std::move(app.pending_effects_.front());
    app.pending_effects_.pop_front();
#ifndef NDEBUG
    if (++app.effects_this_flush_ > kRunawayFlushEffects && !app.runaway_flush_reported_) {
      app.runaway_flush_reported_ = true;
      XLOG_ERROR("an effect flush has handled more than {} effects; observers may be notifying each other in a cycle",
                 kRunawayFlushEffects);
    }
#endif
    handle(std::move(effect));
  }
  --app.flush_depth_;
}

void AppManager::release_dropped_entities() {
  App& app = *app_;
  while (true) {
    auto released = app.entity_manager_.drain_dropped();
    if (released.empty()) return;
    for (auto& [id, state] : released) {
      app.entity_event_listeners_.remove(id);
      app.entity_observers_.remove(id);
      for (ReleaseListener& listener : app.release_listeners_.remove(id)) listener(state, *this);
      state.reset();
    }
    // Destroyed states and release listeners may have dropped further handles.
  }
}

void AppManager::handle(Effect effect) {
  App& app = *app_;
  std::visit(Overloaded{
                 [&](Effect::NotifyEntity& notify) {
                   app.pending_entity_notifications_.erase(notify.emitter);
                   app.entity_observers_.retain(notify.emitter,
                                                [&](ObserverCallback& observer) { return observer(*this); });
                 },
                 [&](Effect::NotifyEntityEvent& emit) {
                   const xstd::TypeId event_type = emit.event.type_id();
                   app.entity_event_listeners_.retain(emit.emitter, [&](EventListener& listener) {
                     if (listener.event_type != event_type) return true;
                     return listener.callback(emit.event, *this);
                   });
                 },
                 [&](Effect::NewEntity& created) {
                   app.new_entity_observers_.retain(created.entity_type, [&](NewEntityObserver& observer) {
                     observer(created.entity, app);
                     return true;
                   });
                 },
                 [&](Effect::Refresh&) {
                   // Every open window gets its refresh and dirty flags here once windows exist.
                 },
                 [&](Effect::NotifyGlobal& notify) {
                   app.pending_global_notifications_.erase(notify.global_type);
                   app.global_observers_.retain(notify.global_type,
                                                [&](ObserverCallback& observer) { return observer(*this); });
                 },
                 [&](Effect::Defer& deferred) { deferred.callback(*this); },
             },
             effect.variant);
}

void AppManager::flush_windows() {
  // Windows draw and the queued windows open here once windows exist.
}

}  // namespace zuda::app
