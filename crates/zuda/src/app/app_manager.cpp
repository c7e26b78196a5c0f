#include "zuda/app/app_manager.h"

#include <chrono>
#include <ranges>
#include <utility>

#include "xlog/fatal.h"
#include "xlog/result_ext.h"
#include "zuda/app/app.h"
#include "zuda/app/system_window_tab.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/platform/platform.h"
#include "zuda/window/window.h"
#include "zuda/window/window_builder.h"

namespace zuda::app {
namespace {

constexpr std::string_view kTarget = "zuda::app::app_manager";
constexpr std::chrono::nanoseconds kShutdownTimeout{100'000'000};

// Completes once every future has; they run one after the other.
future::Future<void> join_all(std::vector<future::Future<void>> futures) {
  for (future::Future<void>& each : futures) co_await std::move(each);
}

}  // namespace

//-----------------------------------------------------------------------------
// Construction
//-----------------------------------------------------------------------------

AppManager::AppManager(std::shared_ptr<asset::AssetManager> asset_manager,
                       std::shared_ptr<http_client::HttpClient> http_client,
                       std::shared_ptr<platform::Platform> platform)
    : pending_windows_(std::make_shared<PendingWindows>()) {
  app_ = std::make_unique<App>(std::move(asset_manager), std::move(http_client), std::move(platform),
                               pending_windows_);
}

std::shared_ptr<AppCell> AppManager::create(std::shared_ptr<asset::AssetManager> asset_manager,
                                            std::shared_ptr<http_client::HttpClient> http_client,
                                            std::shared_ptr<platform::Platform> platform) {
  const std::shared_ptr<platform::PlatformDispatcher> dispatcher = platform->background_executor().dispatcher();
  if (!dispatcher->is_main_thread()) xlog::fatal("app should run on main thread");

  auto cell = std::make_shared<AppCell>(std::move(asset_manager), std::move(http_client), platform);
  cell->borrow_mut()->app().this_app_ = WeakApp(cell, dispatcher);
  cell->borrow_mut()->register_platform_handlers(cell);
  return cell;
}

void AppManager::register_platform_handlers(const std::shared_ptr<AppCell>& cell) {
  platform::Platform& platform = app_->platform();
  const std::weak_ptr<AppCell> weak = cell;

  platform.on_will_open_app_menu([weak] {
    const auto cell = weak.lock();
    if (!cell) return;
    // A half-typed key sequence does not survive opening the menu bar.
    cell->borrow_mut()->update_app([](AppManager& manager) {
      for (window::Window* window : manager.windows()) window->pending_input().reset();
    });
  });
  platform.on_validate_app_menu_command([weak](const action::Action& action) {
    const auto cell = weak.lock();
    if (!cell) return false;
    return cell->borrow_mut()->update_app([&](AppManager& manager) { return manager.action_available(action); });
  });
  platform.on_app_menu_action([weak](const action::Action& action) {
    const auto cell = weak.lock();
    if (!cell) return;
    cell->borrow_mut()->update_app([&](AppManager& manager) { manager.dispatch_action(action); });
  });
  platform.on_keyboard_layout_change([weak] {
    const auto cell = weak.lock();
    if (!cell) return;
    cell->borrow_mut()->update_app([](AppManager& manager) {
      App& app = manager.app();
      app.keyboard_layout_ = app.platform().keyboard_layout();
      app.keyboard_layout_observers_.retain(NoKey{}, [&](KeyboardLayoutObserver& observer) { return observer(app); });
    });
  });

  app_->set_global(SystemWindowTabController{});

  platform.on_quit([weak] {
    const auto cell = weak.lock();
    if (!cell) return;
    cell->borrow_mut()->update_app([](AppManager& manager) { manager.shutdown(); });
  });
}

//-----------------------------------------------------------------------------
// Windows
//-----------------------------------------------------------------------------

window::Window* AppManager::begin_window_update(window::AnyWindowHandle handle) {
  app_->window_update_stack_.push_back(handle);
  return window_manager_.window(handle.id);
}

void AppManager::end_window_update() {
  if (!app_->window_update_stack_.empty()) app_->window_update_stack_.pop_back();
  flush_effects();
  flush_windows();
}

std::vector<window::Window*> AppManager::windows() {
  std::vector<window::Window*> open;
  for (const window::WindowId id : window_manager_.ids()) open.push_back(window_manager_.window(id));
  return open;
}

std::vector<const window::Window*> AppManager::windows() const {
  std::vector<const window::Window*> open;
  for (const window::WindowId id : window_manager_.ids()) open.push_back(window_manager_.window(id));
  return open;
}

xstd::Result<window::AnyWindowHandle> AppManager::new_window(window::WindowBuilder builder) {
  XLOG_DEBUG_T(kTarget, "window_builder={}", builder.debug_text());
  const window::WindowId id = window_manager_.new_window_id();
  const window::AnyWindowHandle handle{id, builder.root_view_type()};

  auto created = window::Window::create(handle, builder, *app_);
  if (!created) {
    window_manager_.free_window_id(id);
    return std::unexpected(std::move(created).error());
  }
  std::unique_ptr<window::Window> window = std::move(*created);

  // Until it is stored below, update_window does not find the new window.
  app_->window_update_stack_.push_back(handle);
  entity::AnyView root_view = builder.build_root_view(*window, *app_);
  app_->window_update_stack_.pop_back();
  window->set_root_view(std::move(root_view));

  window->appearance_changed();
  window->draw(*app_);

  window_manager_.insert(id, std::move(window));
  return handle;
}

void AppManager::flush_windows() {
  // Last queued first; windows queued while these open wait for the next flush.
  auto queued = std::exchange(*pending_windows_->borrow_mut(), {});
  for (window::WindowBuilder& builder : queued | std::views::reverse) {
    xlog::log_on_error(new_window(std::move(builder)));
  }

  for (const window::WindowId id : window_manager_.ids()) {
    window::Window* stored = window_manager_.window(id);
    if (stored == nullptr || !stored->removed()) continue;
    window_manager_.free_window_id(id);
    std::unique_ptr<window::Window> closed = window_manager_.remove(id);
    app_->window_closed_observers_.retain(NoKey{}, [&](WindowClosedObserver& observer) {
      observer(*closed, *this);
      return true;
    });
    app_->record_entities_accessed(id, closed->invalidator(), {});
    app_->entities_read_by_window_.erase(id);
  }
}

//-----------------------------------------------------------------------------
// Menu actions
//-----------------------------------------------------------------------------

void AppManager::dispatch_action(const action::Action& action) {
  App& app = *app_;
  if (app.global_action_listeners_.contains(action.type_id())) {
    app.propagate_event_ = true;
    app.dispatch_global_action(action, dispatch::DispatchPhase::Capture);
    if (app.propagate_event_) app.dispatch_global_action(action, dispatch::DispatchPhase::Bubble);
    return;
  }

  if (const auto active = active_window_handle()) {
    if (window::Window* window = window_manager_.window(active->id)) window->dispatch_action(action.boxed_clone(), app);
  }
}

bool AppManager::action_available(const action::Action& action) {
  if (const auto active = active_window_handle()) {
    const auto available =
        update_window(*active, [&](window::Window& window, App&) { return window.action_available(action); });
    if (available.value_or(false)) return true;
  }
  return app_->global_action_listeners_.contains(action.type_id());
}

//-----------------------------------------------------------------------------
// Platform and shutdown
//-----------------------------------------------------------------------------

void AppManager::set_http_client_(std::shared_ptr<http_client::HttpClient> http_client) {
  app_->http_client_ = std::move(http_client);
}

void AppManager::set_menus_(std::vector<Menu> menus) {
  const auto keymap = app_->keymap_->borrow();
  app_->platform().set_menus(std::move(menus), *keymap);
}

void AppManager::activate_(bool ignoring_other_apps) { app_->platform().activate(ignoring_other_apps); }

std::optional<window::AnyWindowHandle> AppManager::active_window_handle() const {
  return app_->platform().active_window();
}

void AppManager::shutdown() {
  App& app = *app_;
  std::vector<future::Future<void>> futures;
  for (QuitObserver& observer : app.quit_observers_.remove(NoKey{})) futures.push_back(observer(*this));

  window_manager_.clear();  // no window-closed observer runs for these
  flush_effects();

  app.quitting_ = true;
  if (!futures.empty()) {
    auto joined = app.background_executor().block_with_timeout(kShutdownTimeout, join_all(std::move(futures)));
    // On a timeout the unfinished futures go with `joined`.
    if (!joined) XLOG_ERROR_T(kTarget, "timed out waiting on app shutdown");
  }
  app.quitting_ = false;
}

}  // namespace zuda::app
