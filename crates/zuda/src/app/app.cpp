#include "zuda/app/app.h"

#include <string>

#include "xlog/fatal.h"
#include "xlog/result_ext.h"
#include "xstd/overloaded.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/element/window_seam.h"
#include "zuda/focus/focus_handle_map.h"
#include "zuda/platform/platform.h"
#include "zuda/window/window.h"
#include "zuda/window/window_builder.h"

namespace zuda::app {
namespace {

// A flush that handles this many effects is most likely fed by observers
// that notify each other forever.
constexpr std::uint64_t kRunawayFlushEffects = 100'000;

}  // namespace

namespace detail {
window::AnyWindowHandle window_handle_of(const window::Window& window) { return window.handle(); }
}  // namespace detail

App::App()
    : action_manager_(std::make_shared<action::ActionManager>()),
      asset_manager_(std::make_shared<asset::EmptyAssetManager>()),
      focus_handles_(std::make_shared<focus::FocusHandleMap>()),
      keymap_(std::make_shared<util::BorrowCell<keymap::Keymap>>()),
      pending_windows_(std::make_shared<PendingWindows>()) {}

App::App(std::shared_ptr<asset::AssetManager> asset_manager,
         std::shared_ptr<http_client::HttpClient> http_client, std::shared_ptr<platform::Platform> platform,
         std::shared_ptr<PendingWindows> pending_windows)
    : action_manager_(std::make_shared<action::ActionManager>()),
      asset_manager_(std::move(asset_manager)),
      focus_handles_(std::make_shared<focus::FocusHandleMap>()),
      http_client_(std::move(http_client)),
      keyboard_layout_(platform->keyboard_layout()),
      keymap_(std::make_shared<util::BorrowCell<keymap::Keymap>>()),
      platform_(std::move(platform)),
      pending_windows_(std::move(pending_windows)) {}

App::~App() = default;

AppManager::AppManager() : app_(std::make_unique<App>()) { pending_windows_ = app_->pending_windows_; }

AppManager::~AppManager() = default;

//-----------------------------------------------------------------------------
// Effects
//-----------------------------------------------------------------------------

void App::push_effect(Effect effect) {
  if (const auto* notify = std::get_if<Effect::NotifyEntity>(&effect.variant)) {
    if (!pending_entity_notifications_.insert(notify->emitter).second) return;
  } else if (const auto* notify = std::get_if<Effect::NotifyGlobal>(&effect.variant)) {
    if (!pending_global_notifications_.insert(notify->global_type).second) return;
  }
  pending_effects_.push_back(std::move(effect));
}

void App::notify_entity(entity::EntityId id) {
  const auto readers = window_invalidators_by_entity_.find(id);
  if (readers == window_invalidators_by_entity_.end() || readers->second.empty()) {
    push_effect(Effect::NotifyEntity{id});
    return;
  }
  for (auto& [window, invalidator] : readers->second) {
    if (invalidator.invalidate_view(id)) push_effect(Effect::NotifyEntity{id});
  }
}

void App::record_entities_accessed(window::WindowId window, const window::WindowInvalidator& invalidator,
                                   const entity::EntityIdSet& read) {
  entity::EntityIdSet& previous = entities_read_by_window_[window];
  for (const entity::EntityId id : previous) {
    if (const auto it = window_invalidators_by_entity_.find(id); it != window_invalidators_by_entity_.end()) {
      it->second.erase(window);
    }
  }
  for (const entity::EntityId id : read) window_invalidators_by_entity_[id].insert_or_assign(window, invalidator);
  previous = read;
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

//-----------------------------------------------------------------------------
// Windows, actions and focus
//-----------------------------------------------------------------------------

void App::new_window(window::WindowBuilder builder) { pending_windows_->borrow_mut()->push_back(std::move(builder)); }

void App::add_key_bindings(std::vector<keymap::KeyBinding> bindings) {
  keymap_->borrow_mut()->push_key_bindings(std::move(bindings));
  refresh();
}

void App::dispatch_global_action(const action::Action& action, dispatch::DispatchPhase phase) {
  const xstd::TypeId type = action.type_id();
  auto& listeners = global_action_listeners_;
  if (!listeners.contains(type)) return;
  // The pass takes the list out, so listeners added while it runs join the
  // list after it.
  std::vector<GlobalActionListener> taken = std::exchange(listeners[type], {});
  listeners.erase(type);
  const auto call = [&](GlobalActionListener& listener) {
    listener(action, phase, *this);
    return propagate_event_;
  };
  if (phase == dispatch::DispatchPhase::Capture) {
    for (auto it = taken.begin(); it != taken.end() && call(*it);) ++it;
  } else {
    for (auto it = taken.rbegin(); it != taken.rend() && call(*it);) ++it;
  }
  std::vector<GlobalActionListener>& stored = listeners[type];
  for (GlobalActionListener& added : stored) taken.push_back(std::move(added));
  stored = std::move(taken);
}

focus::FocusHandle App::new_focus_handle() { return focus::FocusHandle(focus_handles_); }

std::optional<focus::FocusHandle> focus_handle_for_id(App& app, focus::FocusId id) {
  return focus::FocusHandle::for_id(id, app.focus_handles());
}

//-----------------------------------------------------------------------------
// The effect flush
//-----------------------------------------------------------------------------

void AppManager::flush_effects() {
  App& app = *app_;
  if (app.flush_depth_++ == 0) app.effects_this_flush_ = 0;
  while (true) {
    release_dropped_entities();
    purge_released_focus_handles();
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
      app.window_invalidators_by_entity_.erase(id);  // ids are never reused
      for (ReleaseListener& listener : app.release_listeners_.remove(id)) listener(state, *this);
      state.reset();
    }
    // Destroyed states and release listeners may have dropped further handles.
  }
}

void AppManager::purge_released_focus_handles() {
  for (const focus::FocusId id : app_->focus_handles_->purge_released()) {
    for (window::Window* window : windows()) {
      if (!window->focus_enabled() || window->focused() != id) continue;
      window->blur();  // refreshes the window
    }
  }
}

void AppManager::handle(Effect effect) {
  App& app = *app_;
  std::visit(xstd::Overloaded{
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
                     if (!created.window) {
                       observer(created.entity, nullptr, app);
                       return true;
                     }
                     xlog::log_on_error(update_window(*created.window, [&](window::Window& window, App& app) {
                       observer(created.entity, &window, app);
                     }));
                     return true;
                   });
                 },
                 [&](Effect::Refresh&) {
                   for (window::Window* window : windows()) window->mark_for_refresh();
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

}  // namespace zuda::app
