#include "zuda/window/window.h"

#include <algorithm>
#include <utility>

#include "xlog/result_ext.h"
#include "zuda/app/app.h"
#include "zuda/app/system_window_tab.h"
#include "zuda/platform/platform.h"
#include "zuda/window/window_builder.h"

namespace zuda::window {
namespace {

// The size of a window opened without bounds.
constexpr geometry::Size<geometry::Pixels> kDefaultSize{geometry::px(1024.0f), geometry::px(700.0f)};

// The display a window opens on: the one asked for, else the primary one.
std::shared_ptr<platform::PlatformDisplay> display_for(const platform::Platform& platform,
                                                       std::optional<app::DisplayId> id) {
  if (id) {
    for (auto& display : platform.displays()) {
      if (display->id() == *id) return display;
    }
  }
  return platform.primary_display();
}

geometry::Bounds<geometry::Pixels> initial_bounds(const platform::Platform& platform, const WindowOptions& options) {
  if (options.window_bounds) return options.window_bounds->bounds();
  geometry::Bounds<geometry::Pixels> bounds{{}, kDefaultSize};
  if (const auto display = display_for(platform, options.display_id)) {
    const auto area = display->bounds();
    bounds.origin = {area.origin.x + area.size.width.half() - kDefaultSize.width.half(),
                     area.origin.y + area.size.height.half() - kDefaultSize.height.half()};
  }
  return bounds;
}

}  // namespace

struct Window::ActionListener {
  xstd::TypeId action_type;
  WindowActionListener callback;
};

Window::Window(Key, AnyWindowHandle handle, std::unique_ptr<platform::PlatformWindow> platform_window)
    : handle_(handle), platform_window_(std::move(platform_window)) {}

Window::~Window() = default;

xstd::Result<std::unique_ptr<Window>> Window::create(AnyWindowHandle handle, const WindowBuilder& builder,
                                                     app::App& app) {
  platform::Platform& platform = app.platform();
  const WindowOptions& options = builder.options();
  std::unique_ptr<platform::PlatformWindow> platform_window = XTRY(platform.open_window(
      handle, platform::WindowParams{initial_bounds(platform, options), options.title, options.display_id}));
  auto window = std::make_unique<Window>(Key{}, handle, std::move(platform_window));

  app.global_mut<app::SystemWindowTabController>().init_tab_bar_visible(window->platform_window_->tab_bar_visible());
  if (auto tabs = window->platform_window_->tabbed_windows()) {
    app::SystemWindowTabController::add_tab(app, handle.id, std::move(*tabs));
  }
  window->register_platform_callbacks(app);
  return window;
}

void Window::register_platform_callbacks(app::App& app) {
  const app::WeakApp weak = app.downgrade();
  const AnyWindowHandle handle = handle_;
  // Each callback enters the application on its own; a window closed in the
  // meantime is logged.
  const auto on_window = [weak, handle](auto step) {
    return [weak, handle, step]() mutable {
      xlog::log_on_error(weak.update_window(handle, [&](Window& window, app::App& app) { step(window, app); }));
    };
  };

  platform_window_->on_close(on_window([](Window& window, app::App& app) {
    app::SystemWindowTabController::remove_tab(app, window.window_id());
    window.remove();
  }));
  platform_window_->on_move_tab_to_new_window(on_window([](Window& window, app::App& app) {
    app::SystemWindowTabController::move_tab_to_new_window(app, window.window_id());
  }));
  platform_window_->on_merge_all_windows(on_window([](Window& window, app::App& app) {
    app::SystemWindowTabController::merge_all_windows(app, window.window_id());
  }));
  platform_window_->on_select_next_tab(on_window([](Window& window, app::App& app) {
    app::SystemWindowTabController::select_next_tab(app, window.window_id());
  }));
  platform_window_->on_select_previous_tab(on_window([](Window& window, app::App& app) {
    app::SystemWindowTabController::select_previous_tab(app, window.window_id());
  }));
}

void Window::draw(app::App& app) {
  invalidator_.set_phase(DrawPhase::Paint);
  invalidator_.take_views();
  app.entity_manager().clear_accessed();
  // Laying the tree out and painting it join with the frame cycle; the
  // elements stay in the frame arena until the caller clears it.
  if (root_view_) (void)root_view_->render(*this, app);
  const entity::EntityIdSet read = app.entity_manager().accessed_ids();
  invalidator_.set_phase(DrawPhase::None);
  app.record_entities_accessed(window_id(), invalidator_, read);
  refreshing_ = false;
  invalidator_.set_dirty(false);
}

void Window::appearance_changed() { appearance_ = platform_window_->appearance(); }

void Window::refresh() {
  if (invalidator_.not_drawing()) mark_for_refresh();
}

void Window::mark_for_refresh() {
  refreshing_ = true;
  invalidator_.set_dirty(true);
}

void Window::focus(const focus::FocusHandle& handle) {
  if (!focus_enabled_ || focused_ == handle.focus_id()) return;
  focused_ = handle.focus_id();
  pending_input_.reset();
  refresh();
}

void Window::blur() { focused_.reset(); }

void Window::on_action(xstd::TypeId action_type, WindowActionListener listener) {
  action_listeners_.push_back(ActionListener{action_type, std::move(listener)});
}

void Window::dispatch_action(action::BoxedAction action, app::App& app) {
  const xstd::TypeId type = action->type_id();
  app.set_propagate_event(true);
  // Indices, not iterators: a listener may register another.
  for (std::size_t i = 0; i < action_listeners_.size() && app.propagate_event(); ++i) {
    if (action_listeners_[i].action_type == type) {
      action_listeners_[i].callback(*action, dispatch::DispatchPhase::Capture, *this, app);
    }
  }
  for (std::size_t i = action_listeners_.size(); i > 0 && app.propagate_event(); --i) {
    if (action_listeners_[i - 1].action_type == type) {
      action_listeners_[i - 1].callback(*action, dispatch::DispatchPhase::Bubble, *this, app);
    }
  }
}

bool Window::action_available(const action::Action& action) const {
  return std::ranges::any_of(action_listeners_,
                             [&](const ActionListener& listener) { return listener.action_type == action.type_id(); });
}

}  // namespace zuda::window
