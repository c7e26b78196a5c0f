#include "zuda/window/native_window.h"

#include <utility>

#include "xlog/result_ext.h"
#include "xlog/xlog.h"
#include "xstd/time.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/app/system_window_tab_controller.h"
#include "zuda/app/window_invalidator.h"
#include "zuda/arena/element_arena.h"
#include "zuda/platform/frame_demand.h"
#include "zuda/util/handler_boundary.h"
#include "zuda/window/window.h"

namespace zuda::window {

NativeWindow::NativeWindow(Window& window, windowing::AnyWindowHandle handle,
                           std::unique_ptr<platform::PlatformWindow> platform_window)
    : platform_window_(std::move(platform_window)),
      frame_state_(std::make_shared<FrameState>()),
      owner_(window),
      handle_(handle),
      appearance_(platform_window_->appearance()) {
  frame_state_->active = platform_window_->is_active();
  read_display();
}

NativeWindow::~NativeWindow() = default;

void NativeWindow::register_platform_callbacks(const app::WindowInvalidator& invalidator, app::App& app) {
  const app::WeakApp weak = app.downgrade();
  const windowing::AnyWindowHandle handle = handle_;
  // Each callback enters the application on its own and logs what fails: a
  // window closed in the meantime is "window is released".
  const auto on_window = [weak, handle](auto step, xlog::Location where = xlog::Location::current()) {
    return [weak, handle, step, where](auto... args) mutable {
      util::run_handler(where, [&] {
        xlog::log_on_error(weak.update_window(handle, [&](Window& window, app::App& app) { step(window, app, args...); }));
      });
    };
  };

  platform_window_->on_close(on_window([](Window& window, app::App& app) {
    app::SystemWindowTabController::remove_tab(app, window.window_id());
    window.remove();
  }));
  platform_window_->on_request_frame(
      [weak, handle, state = frame_state_, invalidator = invalidator](bool force) mutable {
        util::run_handler(xlog::Location::current(), [&] { request_frame(weak, handle, *state, invalidator, force); });
      });
  // The size and scale factor are read back from the platform window.
  platform_window_->on_resize(on_window(
      [](Window& window, app::App& app, geometry::Size<geometry::Pixels>, float) { window.bounds_changed(app); }));
  platform_window_->on_moved(on_window([](Window& window, app::App& app) { window.bounds_changed(app); }));
  platform_window_->on_appearance_changed(
      on_window([](Window& window, app::App& app) { window.appearance_changed(app); }));
  platform_window_->on_active_status_change(
      on_window([](Window& window, app::App& app, bool active) { window.active_status_changed(active, app); }));
  platform_window_->on_input([weak, handle](platform::PlatformInput input) {
    // A window gone meanwhile consumed nothing and prevented nothing.
    return util::run_handler(xlog::Location::current(), [&] {
      return weak
          .update_window(handle, [&](Window& window, app::App& app) { return window.dispatch_event(input, app); })
          .value_or(platform::DispatchEventResult{.propagate = false, .default_prevented = false});
    });
  });
  platform_window_->on_hit_test_window_control([weak, handle]() {
    return util::run_handler(xlog::Location::current(), [&] {
      return xlog::log_on_error(weak.update_window(handle, [](Window& window, app::App&) {
                               return window.hit_test_window_control();
                             })).value_or(std::nullopt);
    });
  });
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
  platform_window_->on_toggle_tab_bar(on_window([](Window& window, app::App& app) {
    app.global_mut<app::SystemWindowTabController>().set_tab_bar_visible(window.platform_window().tab_bar_visible());
  }));
}

void NativeWindow::request_frame(const app::WeakApp& weak, windowing::AnyWindowHandle handle, FrameState& state,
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
  std::vector<NextFrameCallback> callbacks = std::exchange(*state.next_frame_callbacks.borrow_mut(), {});
  // Deciding enters nothing: a request with no callbacks and nothing to show
  // leaves the application alone, and any other enters it once.
  if (callbacks.empty() && step() == Step::Nothing) return;
  const auto frame = [&](Window& window, app::App& app) {
    for (NextFrameCallback& callback : callbacks) callback(window, app);
    switch (step()) {
      case Step::Nothing: return;
      case Step::Present:
        window.platform_window_->draw(window.rendered_frame().scene);
        window.frame_state_->needs_present = false;
        return;
      case Step::DrawAndPresent:
        xstd::time::profile("frame duration", [&] {
          window.draw(app);
          window.platform_window_->draw(window.rendered_frame().scene);
          window.frame_state_->needs_present = false;
          arena::ELEMENT_ARENA.with_borrow_mut([](arena::Arena& arena) { arena.clear(); });
        });
        return;
    }
  };
  xlog::log_on_error(weak.update_window(handle, frame));
}

namespace {

using WindowObservers = subscription::SubscriberSet<app::NoKey, NativeWindow::WindowObserver>;

subscription::Subscription observe_at_once(WindowObservers& observers, NativeWindow::WindowObserver observer) {
  auto [subscription, activate] = observers.insert(app::NoKey{}, std::move(observer));
  activate();
  return std::move(subscription);
}

// One calling pass: observers that answer false leave.
void call_observers(WindowObservers& observers, Window& window, app::App& app) {
  observers.retain(app::NoKey{}, [&](NativeWindow::WindowObserver& observer) { return observer(window, app); });
}

}  // namespace

void NativeWindow::on_next_frame(NextFrameCallback callback) {
  frame_state_->next_frame_callbacks.borrow_mut()->push_back(std::move(callback));
  platform::frame_needed(*platform_window_);
}

subscription::Subscription NativeWindow::on_bounds_change(WindowObserver observer) {
  return observe_at_once(bounds_observers_, std::move(observer));
}

subscription::Subscription NativeWindow::on_window_appearance_change(WindowObserver observer) {
  return observe_at_once(appearance_observers_, std::move(observer));
}

subscription::Subscription NativeWindow::on_window_activation(WindowObserver observer) {
  return observe_at_once(activation_observers_, std::move(observer));
}

void NativeWindow::read_display() {
  const auto display = platform_window_->display();
  display_id_ = display ? std::optional(display->id()) : std::nullopt;
}

void NativeWindow::call_bounds_observers(app::App& app) { call_observers(bounds_observers_, owner_, app); }

void NativeWindow::call_activation_observers(app::App& app) { call_observers(activation_observers_, owner_, app); }

void NativeWindow::appearance_changed(app::App& app) {
  appearance_ = platform_window_->appearance();
  call_observers(appearance_observers_, owner_, app);
}

windowing::WindowBounds NativeWindow::window_bounds() const {
  const geometry::Bounds<geometry::Pixels> bounds = platform_window_->bounds();
  if (platform_window_->is_fullscreen()) return windowing::WindowBounds::fullscreen(bounds);
  if (platform_window_->is_maximized()) return windowing::WindowBounds::maximized(bounds);
  return windowing::WindowBounds::windowed(bounds);
}

void NativeWindow::set_client_inset(geometry::Pixels inset) {
  if (client_inset_ && client_inset_->value == inset.value) return;
  client_inset_ = inset;
  platform_window_->set_client_inset(inset);
}

}  // namespace zuda::window
