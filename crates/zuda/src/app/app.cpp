/*
 * Holds the state that windows share and queues side effects instead of running them on the spot.
 * Notifications, refreshes and deferred callbacks become Effects in pending_effects_; the
 * AppManager's flush takes them with take_next_effect() and gives them back to handle_effect().
 * Alongside, a two-way record of which window read which entity lets notify_entity() go through
 * those windows' invalidators. Dropped entities are released between effects, together with the
 * listeners and records kept under their ids.
 */
#include "zuda/app/app.h"
#include "zuda/svg/svg_renderer.h"

#include <string>

#include "xlog/fatal.h"
#include "xlog/result_ext.h"
#include "xstd/overloaded.h"
#include "zuda/app/drag.h"
#include "zuda/dispatch/keystroke_event.h"
#include "zuda/util/handler_boundary.h"
#include "zuda/app/app_templates.h"
#include "zuda/action/action_manager.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/text_system/text_system.h"
#include "zuda/element/window_seam.h"
#include "zuda/focus/focus_handle_map.h"
#include "zuda/keymap/keymap.h"
#include "zuda/platform/platform.h"
#include "zuda/prompt/prompt_builder.h"
#include "zuda/window/window.h"
#include "zuda/window/window_builder.h"

namespace zuda::app {
namespace detail {
windowing::AnyWindowHandle window_handle_of(const window::Window& window) { return window.handle(); }
}  // namespace detail

App::App(std::shared_ptr<PendingWindows> pending_windows)
    : action_manager_(std::make_shared<action::ActionManager>()),
      asset_manager_(std::make_shared<asset::EmptyAssetManager>()),
      focus_handles_(std::make_shared<focus::FocusHandleMap>()),
      keymap_(std::make_shared<util::BorrowCell<keymap::Keymap>>()),
      pending_windows_(std::move(pending_windows)),
      prompt_builder_(std::make_unique<prompt::PromptBuilder>(prompt::PromptBuilder::default_builder())),
      svg_renderer_(std::make_shared<const svg::SvgRenderer>(asset_manager_)),
      http_fetcher_(std::make_shared<asset::NoHttpFetcher>()) {}

// The parameters are moved into members first, and later initialisers read the members. platform_
// must therefore be declared before text_system_ and keyboard_layout_, and asset_manager_ before
// svg_renderer_; otherwise they would read members not yet constructed.
App::App(std::shared_ptr<asset::AssetManager> asset_manager, std::shared_ptr<platform::Platform> platform,
         std::shared_ptr<PendingWindows> pending_windows)
    : platform_(std::move(platform)),
      text_system_(std::make_shared<text_system::TextSystem>(platform_->text_system())),
      action_manager_(std::make_shared<action::ActionManager>()),
      asset_manager_(std::move(asset_manager)),
      focus_handles_(std::make_shared<focus::FocusHandleMap>()),
      keyboard_layout_(platform_->keyboard_layout()),
      keymap_(std::make_shared<util::BorrowCell<keymap::Keymap>>()),
      pending_windows_(std::move(pending_windows)),
      prompt_builder_(std::make_unique<prompt::PromptBuilder>(prompt::PromptBuilder::default_builder())),
      svg_renderer_(std::make_shared<const svg::SvgRenderer>(asset_manager_)),
      http_fetcher_(std::make_shared<asset::NoHttpFetcher>()) {}

// Defined here because destroying the unique_ptr members needs PromptBuilder and Drag as complete
// types.
App::~App() = default;

// Leaves the field null until set_prompt_builder() fills it again, so whoever takes the builder
// has to put one back before the next use.
std::unique_ptr<prompt::PromptBuilder> App::take_prompt_builder() { return std::move(prompt_builder_); }

void App::set_prompt_builder(prompt::PromptBuilder builder) {
  prompt_builder_ = std::make_unique<prompt::PromptBuilder>(std::move(builder));
}

void App::set_drag(Drag drag) { active_drag_ = std::make_unique<Drag>(std::move(drag)); }

void App::clear_drag() {
  // Dropped after the field is cleared: its view may look at the application.
  std::unique_ptr<Drag> ended = std::move(active_drag_);
}

subscription::Subscription App::intercept_keystrokes(KeystrokeInterceptor interceptor) {
  return insert_active(keystroke_interceptors_, std::move(interceptor));
}

void App::call_keystroke_interceptors(const dispatch::KeystrokeEvent& event, window::Window& window) {
  // The interceptor's own return value is passed to retain as the verdict on keeping it.
  keystroke_interceptors_.retain(NoKey{}, [&](KeystrokeInterceptor& interceptor) {
    return interceptor(event, window, *this);
  });
}


//-----------------------------------------------------------------------------
// Effects
//-----------------------------------------------------------------------------

void App::push_effect(Effect effect) {
  // A notification already waiting for the same emitter is dropped: notifying A, B, A queues A, B.
  // handle_effect() removes the emitter from the set when it takes the effect up, which opens the
  // way for the next one.
  if (const auto* notify = std::get_if<Effect::NotifyEntity>(&effect.variant)) {
    if (!pending_entity_notifications_.insert(notify->emitter).second) return;
  } else if (const auto* notify = std::get_if<Effect::NotifyGlobal>(&effect.variant)) {
    if (!pending_global_notifications_.insert(notify->global_type).second) return;
  }
  pending_effects_.push_back(std::move(effect));
}

// With no window reading the entity, the observers' notification is queued directly. Otherwise the
// reading windows' invalidators decide: if several of them answer true, push_effect() still keeps
// a single pending notification.
void App::notify_entity(entity::EntityId id) {
  const auto readers = window_invalidators_by_entity_.find(id);
  // The inner map can be empty while its entry remains, because record_entities_accessed() erases
  // windows from it but leaves the entry in place.
  if (readers == window_invalidators_by_entity_.end() || readers->second.empty()) {
    push_effect(Effect::NotifyEntity{id});
    return;
  }
  for (auto& [window, invalidator] : readers->second) {
    if (invalidator.invalidate_view(id)) push_effect(Effect::NotifyEntity{id});
  }
}

bool App::read_by_window(entity::EntityId id, windowing::WindowId window) const {
  const auto readers = window_invalidators_by_entity_.find(id);
  return readers != window_invalidators_by_entity_.end() && readers->second.contains(window);
}

void App::record_entities_accessed(windowing::WindowId window, const app::WindowInvalidator& invalidator,
                                   const entity::EntityIdSet& read) {
  // Replaces the window's whole read set and keeps both directions in step. If it had read 1 and 2
  // and now reads 2 and 3, the window is taken off 1 and 2, then put on 2 and 3. Updating one map
  // alone would leave stale readers behind.
  entity::EntityIdSet& previous = entities_read_by_window_[window];
  for (const entity::EntityId id : previous) {
    // Looked up with find because a released entity's entry is already gone, and operator[] would
    // create it again.
    if (const auto it = window_invalidators_by_entity_.find(id); it != window_invalidators_by_entity_.end()) {
      it->second.erase(window);
    }
  }
  for (const entity::EntityId id : read) window_invalidators_by_entity_[id].insert_or_assign(window, invalidator);
  previous = read;
}

void App::refresh() { push_effect(Effect::Refresh{}); }

void App::defer(DeferredCallback callback, xlog::Location caller) {
  // The caller's location travels with the callback, so that the flush can name where it was
  // deferred.
  push_effect(Effect::Defer{std::move(callback), caller});
}

subscription::Subscription App::new_subscription(entity::EntityId emitter, EventListener listener) {
  return insert_deferred(entity_event_listeners_, emitter, std::move(listener));
}

void App::notify_global(xstd::TypeId type) { push_effect(Effect::NotifyGlobal{type}); }

util::AnyBox* App::find_global(xstd::TypeId type) {
  const auto it = globals_.find(type);
  // An entry whose box is empty counts as missing, just like no entry.
  return it != globals_.end() && it->second ? &it->second : nullptr;
}

const util::AnyBox* App::find_global(xstd::TypeId type) const {
  const auto it = globals_.find(type);
  return it != globals_.end() && it->second ? &it->second : nullptr;
}

void App::missing_global(std::string_view type_name, xlog::Location caller) {
  std::string message = "no global of type ";
  message.append(type_name).append(" exists");
  // Passing the caller's location reports the failure at the request for the global instead of
  // here.
  xlog::fatal(message, caller);
}

//-----------------------------------------------------------------------------
// Windows, actions and focus
//-----------------------------------------------------------------------------

void App::new_window(window::WindowBuilder builder) { pending_windows_->borrow_mut()->push_back(std::move(builder)); }

App::WindowUpdateScope App::enter_window_update(windowing::AnyWindowHandle handle) {
  window_update_stack_.push_back(handle);
  return WindowUpdateScope(*this);
}

void App::window_closed(window::Window& closed, AppManager& manager) {
  // Observers run before the read records are cleared, and returning true keeps them registered
  // for the next window that closes.
  window_closed_observers_.retain(NoKey{}, [&](WindowClosedObserver& observer) {
    observer(closed, manager);
    return true;
  });
  // An empty read set takes the window off the entities it had read. The call leaves an empty
  // entry under the window's id, which the next line removes.
  record_entities_accessed(closed.window_id(), closed.invalidator(), {});
  entities_read_by_window_.erase(closed.window_id());
}

subscription::Subscription App::on_window_closed(WindowClosedObserver observer) {
  return insert_active(window_closed_observers_, std::move(observer));
}

void App::add_key_bindings(std::vector<keymap::KeyBinding> bindings) {
  keymap_->borrow_mut()->push_key_bindings(std::move(bindings));
  // The temporary borrow of the keymap has ended by now; the refresh marks the windows when its
  // effect is handled.
  refresh();
}

void App::add_global_action_listener(xstd::TypeId type, GlobalActionListener listener) {
  global_action_listeners_[type].push_back(std::move(listener));
}

App::DispatchScope App::begin_dispatch() { return DispatchScope(*this); }

void App::dispatch_global_action(const action::Action& action, dispatch::DispatchPhase phase,
                                 const dispatch::Propagation& propagation) {
  const xstd::TypeId type = action.type_id();
  auto& listeners = global_action_listeners_;
  if (!listeners.contains(type)) return;
  // The pass takes the list out, so listeners added while it runs join the
  // list after it.
  std::vector<GlobalActionListener> taken = std::exchange(listeners[type], {});
  // With the entry gone, a nested dispatch of the same action type does not run the listeners of
  // this pass again; it can reach just those added meanwhile.
  listeners.erase(type);
  const auto call = [&](GlobalActionListener& listener) {
    listener(action, phase, *this);
    return propagation.on();
  };
  // Capture runs listeners in the order they were added, Bubble in reverse. Propagation is checked
  // after a listener has run, so the one that stops it is the last to run in this phase.
  if (phase == dispatch::DispatchPhase::Capture) {
    for (auto it = taken.begin(); it != taken.end() && call(*it);) ++it;
  } else {
    for (auto it = taken.rbegin(); it != taken.rend() && call(*it);) ++it;
  }
  // Looked up afresh, since the earlier entry was erased. Listeners added during the pass go
  // behind the old ones: A and B taken, C added, gives A, B, C.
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

void App::release_dropped_entities(AppManager& manager) {
  // Repeats until a drain comes back empty, so a chain of entities that own one another's handles
  // is released within one call.
  while (true) {
    auto released = entity_manager_.drain_dropped();
    if (released.empty()) return;
    for (auto& [id, state] : released) {
      // Listeners and observers go before the release listeners run, so effects about this entity
      // that are handled later find none of them.
      entity_event_listeners_.remove(id);
      entity_observers_.remove(id);
      window_invalidators_by_entity_.erase(id);  // ids are never reused
      // remove() hands over the listeners while taking them out of the set. They receive the
      // state, so they must run before the reset below destroys it.
      for (ReleaseListener& listener : release_listeners_.remove(id)) listener(state, manager);
      state.reset();
    }
    // Destroyed states and release listeners may have dropped further handles.
  }
}

std::optional<Effect> App::take_next_effect() {
  if (pending_effects_.empty()) return std::nullopt;
  // Moved out and popped before it is handled, so a handler can queue more effects without
  // disturbing this one. Order is first in, first out.
  Effect effect = std::move(pending_effects_.front());
  pending_effects_.pop_front();
  return effect;
}

namespace {
// Observers and listeners do not record where they were registered: an
// exception that escapes one is reported at the flush.
constexpr xlog::Location kObserverBoundary = xlog::Location::current();
}  // namespace

void App::handle_effect(Effect effect, AppManager& manager) {
  std::visit(xstd::Overloaded{
                 [&](Effect::NotifyEntity& notify) {
                   // Cleared before the observers run: a notification one of them makes for the
                   // same entity is then queued as a new effect instead of being dropped as a
                   // duplicate.
                   pending_entity_notifications_.erase(notify.emitter);
                   entity_observers_.retain(notify.emitter, [&](ObserverCallback& observer) {
                     return util::run_handler(kObserverBoundary, observer, manager);
                   });
                 },
                 [&](Effect::NotifyEntityEvent& emit) {
                   const xstd::TypeId event_type = emit.event.type_id();
                   entity_event_listeners_.retain(emit.emitter, [&](EventListener& listener) {
                     // A listener for another event type is skipped, and true keeps it registered.
                     if (listener.event_type != event_type) return true;
                     return util::run_handler(kObserverBoundary, listener.callback, emit.event, manager);
                   });
                 },
                 [&](Effect::NewEntity& created) {
                   new_entity_observers_.retain(created.entity_type, [&](NewEntityObserver& observer) {
                     // An entity created outside a window reaches its observers with a null
                     // window, so they have to check for it.
                     if (!created.window) {
                       observer(created.entity, nullptr, *this);
                       return true;
                     }
                     // A failed window update is logged, and the observer stays registered for
                     // later entities.
                     xlog::log_on_error(manager.update_window(*created.window, [&](window::Window& window, App& app) {
                       observer(created.entity, &window, app);
                     }));
                     return true;
                   });
                 },
                 [&](Effect::Refresh&) {
                   // Marks the windows without drawing them here.
                   for (window::Window* window : manager.windows()) window->mark_for_refresh();
                 },
                 [&](Effect::NotifyGlobal& notify) {
                   // As with entities, cleared first so that observers can notify the same global
                   // again.
                   pending_global_notifications_.erase(notify.global_type);
                   global_observers_.retain(notify.global_type, [&](ObserverCallback& observer) {
                     return util::run_handler(kObserverBoundary, observer, manager);
                   });
                 },
                 [&](Effect::Defer& deferred) { util::run_handler(deferred.location, deferred.callback, manager); },
             },
             effect.variant);
}

}  // namespace zuda::app
