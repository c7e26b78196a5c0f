// The platform window's callbacks, routed into the window, the frame
// requests, and the observers of the window's own events.

#include <utility>

#include "xlog/result_ext.h"
#include "xlog/xlog.h"
#include "xstd/time.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/app/system_window_tab_controller.h"
#include "zuda/arena/element_arena.h"
#include "zuda/platform/frame_demand.h"
#include "zuda/util/handler_boundary.h"
#include "zuda/window/window.h"

namespace zuda::window {

void Window::register_platform_callbacks(app::App& app) {
  const app::WeakApp weak = app.downgrade();
  const windowing::AnyWindowHandle handle = this->handle();
  platform::PlatformWindow& native = platform_window();
  // Each callback enters the application on its own and logs what fails: a
  // window closed in the meantime is "window is released".
  const auto on_window = [weak, handle](auto step, xlog::Location where = xlog::Location::current()) {
    return [weak, handle, step, where](auto... args) mutable {
      util::run_handler(where, [&] {
        xlog::log_on_error(weak.update_window(handle, [&](Window& window, app::App& app) { step(window, app, args...); }));
      });
    };
  };

  native.on_close(on_window([](Window& window, app::App& app) {
    app::SystemWindowTabController::remove_tab(app, window.window_id());
    window.remove();
  }));
  native.on_request_frame([weak, handle, state = native_.shared_frame_state(), callbacks = next_frame_callbacks_,
                           invalidator = invalidator_](bool force) mutable {
    util::run_handler(xlog::Location::current(),
                      [&] { request_frame(weak, handle, *state, *callbacks, invalidator, force); });
  });
  // The size and scale factor are read back from the platform window.
  native.on_resize(on_window(
      [](Window& window, app::App& app, geometry::Size<geometry::Pixels>, float) { window.bounds_changed(app); }));
  native.on_moved(on_window([](Window& window, app::App& app) { window.bounds_changed(app); }));
  native.on_appearance_changed(on_window([](Window& window, app::App& app) { window.appearance_changed(app); }));
  native.on_active_status_change(
      on_window([](Window& window, app::App& app, bool active) { window.active_status_changed(active, app); }));
  native.on_input([weak, handle](platform::PlatformInput input) {
    // A window gone meanwhile consumed nothing and prevented nothing.
    return util::run_handler(xlog::Location::current(), [&] {
      return weak
          .update_window(handle, [&](Window& window, app::App& app) { return window.dispatch_event(input, app); })
          .value_or(platform::DispatchEventResult{.propagate = false, .default_prevented = false});
    });
  });
  native.on_hit_test_window_control([weak, handle]() {
    return util::run_handler(xlog::Location::current(), [&] {
      return xlog::log_on_error(weak.update_window(handle, [](Window& window, app::App&) {
                               return window.hit_test_window_control();
                             })).value_or(std::nullopt);
    });
  });
  native.on_move_tab_to_new_window(on_window([](Window& window, app::App& app) {
    app::SystemWindowTabController::move_tab_to_new_window(app, window.window_id());
  }));
  native.on_merge_all_windows(on_window([](Window& window, app::App& app) {
    app::SystemWindowTabController::merge_all_windows(app, window.window_id());
  }));
  native.on_select_next_tab(on_window([](Window& window, app::App& app) {
    app::SystemWindowTabController::select_next_tab(app, window.window_id());
  }));
  native.on_select_previous_tab(on_window([](Window& window, app::App& app) {
    app::SystemWindowTabController::select_previous_tab(app, window.window_id());
  }));
  native.on_toggle_tab_bar(on_window([](Window& window, app::App& app) {
    app.global_mut<app::SystemWindowTabController>().set_tab_bar_visible(window.platform_window().tab_bar_visible());
  }));
}

void Window::request_frame(const app::WeakApp& weak, windowing::AnyWindowHandle handle,
                           const NativeWindow::FrameState& state, NextFrameCallbacks& next_frame_callbacks,
                           const app::WindowInvalidator& invalidator, bool force) {
  enum class Step { Nothing, Present, DrawAndPresent };
  // Read after the next-frame callbacks ran, since they may change the window.
  const auto step = [&] {
    const bool dirty = invalidator.is_dirty();
    if (force || state.needs_present) return dirty ? Step::DrawAndPresent : Step::Present;
    if (state.active) {
      // Shortly after input the last frame is presented again, for the input's feedback.
      const auto since_input = weak.background_executor().dispatcher()->now() - state.last_input_at;
      return dirty ? Step::DrawAndPresent : since_input < kPresentAfterInput ? Step::Present : Step::Nothing;
    }
    return dirty ? Step::DrawAndPresent : Step::Nothing;
  };

  // Taken out first, so a callback can register one for the following request.
  std::vector<NextFrameCallback> callbacks = std::exchange(*next_frame_callbacks.borrow_mut(), {});
  // Deciding enters nothing: a request with no callbacks and nothing to show
  // leaves the application alone, and any other enters it once.
  if (callbacks.empty() && step() == Step::Nothing) return;
  const auto frame = [&](Window& window, app::App& app) {
    for (NextFrameCallback& callback : callbacks) callback(window, app);
    switch (step()) {
      case Step::Nothing: return;
      case Step::Present: window.native_.present(window.rendered_frame().scene); return;
      case Step::DrawAndPresent:
        xstd::time::profile("frame duration", [&] {
          window.draw(app);
          window.native_.present(window.rendered_frame().scene);
          arena::ELEMENT_ARENA.with_borrow_mut([](arena::Arena& arena) { arena.clear(); });
        });
        return;
    }
  };
  xlog::log_on_error(weak.update_window(handle, frame));
}

void Window::on_next_frame(NextFrameCallback callback) {
  next_frame_callbacks_->borrow_mut()->push_back(std::move(callback));
  platform::frame_needed(platform_window());
}

namespace {

subscription::Subscription observe_at_once(Window::WindowObservers& observers, Window::WindowObserver observer) {
  auto [subscription, activate] = observers.insert(app::NoKey{}, std::move(observer));
  activate();
  return std::move(subscription);
}

}  // namespace

subscription::Subscription Window::on_bounds_change(WindowObserver observer) {
  return observe_at_once(bounds_observers_, std::move(observer));
}

subscription::Subscription Window::on_window_appearance_change(WindowObserver observer) {
  return observe_at_once(appearance_observers_, std::move(observer));
}

subscription::Subscription Window::on_window_activation(WindowObserver observer) {
  return observe_at_once(activation_observers_, std::move(observer));
}

void Window::call_observers(WindowObservers& observers, app::App& app) {
  // One calling pass: observers that answer false leave.
  observers.retain(app::NoKey{}, [&](WindowObserver& observer) { return observer(*this, app); });
}

void Window::appearance_changed(app::App& app) {
  native_.read_appearance();
  call_observers(appearance_observers_, app);
}

}  // namespace zuda::window
