#include "zuda/window/window.h"

#include <algorithm>
#include <utility>

#include "xlog/fatal.h"
#include "xlog/result_ext.h"
#include "xlog/xlog.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/app/system_window_tab_controller.h"
#include "zuda/arena/element_arena.h"
#include "zuda/platform/frame_demand.h"
#include "zuda/platform/platform.h"
#include "zuda/components/fallback_prompt.h"
#include "zuda/prompt/prompt_builder.h"
#include "zuda/util/handler_boundary.h"
#include "zuda/window/window_builder.h"
#include "xstd/time.h"

namespace zuda::window {

Window::Window(xstd::Badge<Window>, windowing::AnyWindowHandle handle, std::unique_ptr<platform::PlatformWindow> platform_window,
               std::shared_ptr<dispatch::DispatchTree::KeymapCell> keymap)
    : handle_(handle),
      platform_window_(std::move(platform_window)),
      rendered_frame_(dispatch::DispatchTree(keymap)),
      next_frame_(dispatch::DispatchTree(std::move(keymap))) {}

Window::~Window() = default;

future::OneshotReceiver<std::size_t> Window::prompt(windowing::PromptLevel level, std::string_view message,
                                                    std::optional<std::string_view> detail,
                                                    std::span<const std::string_view> answers, app::App& app) {
  std::unique_ptr<prompt::PromptBuilder> builder = app.take_prompt_builder();
  if (!builder) {
    xlog::fatal("internal error: entered unreachable code: Re-entrant window prompting is not supported by ZORO");
  }
  std::vector<windowing::PromptButton> buttons;
  buttons.reserve(answers.size());
  for (const std::string_view answer : answers) buttons.push_back(windowing::PromptButton::from(answer));

  std::optional<future::OneshotReceiver<std::size_t>> receiver;
  if (builder->is_default()) receiver = platform_window_->prompt(level, message, detail, buttons);
  if (!receiver) receiver = build_custom_prompt(*builder, level, message, detail, buttons, app);
  // Whatever builder was set meanwhile gives way to this one.
  app.set_prompt_builder(std::move(*builder));
  return *std::move(receiver);
}

future::OneshotReceiver<std::size_t> Window::build_custom_prompt(prompt::PromptBuilder& builder,
                                                                 windowing::PromptLevel level, std::string_view message,
                                                                 std::optional<std::string_view> detail,
                                                                 std::span<const windowing::PromptButton> answers,
                                                                 app::App& app) {
  auto [sender, receiver] = future::oneshot<std::size_t>();
  prompt::PromptHandle handle(std::move(sender));
  if (prompt::CustomPromptBuilder* build = builder.custom()) {
    prompt_ = (*build)(level, message, detail, answers, std::move(handle), *this, app);
  } else {
    prompt_ = components::fallback_prompt(level, message, detail, answers, std::move(handle), *this, app);
  }
  return std::move(receiver);
}

void Window::dismiss_prompt(entity::EntityId view) {
  if (prompt_ && prompt_->view().entity_id() == view) prompt_.reset();
}

xstd::Result<std::unique_ptr<Window>> Window::create(windowing::AnyWindowHandle handle, const WindowBuilder& builder,
                                                     app::App& app) {
  std::unique_ptr<platform::PlatformWindow> platform_window =
      XTRY(app.platform().open_window(handle, platform::PlatformWindowBuilder::from(builder)));
  auto window = std::make_unique<Window>(xstd::Badge<Window>{}, handle, std::move(platform_window), app.keymap());
  platform::PlatformWindow& native = *window->platform_window_;

  app.global_mut<app::SystemWindowTabController>().init_tab_bar_visible(native.tab_bar_visible());
  if (auto tabs = native.tabbed_windows()) app::SystemWindowTabController::add_tab(app, handle.id, std::move(*tabs));
  if (const auto display = native.display()) window->display_id_ = display->id();

  window->sprite_atlas_ = native.sprite_atlas();
  window->mouse_position_ = native.mouse_position();
  window->modifiers_ = native.modifiers();
  window->capslock_ = native.capslock();
  window->viewport_size_ = native.content_size();
  window->appearance_ = native.appearance();
  window->text_system_ = std::make_shared<text_system::WindowTextSystem>(app.text_system());
  window->invalidator_.set_dirty(true);
  window->frame_state_->active = native.is_active();
  window->frame_state_->last_input_at = app.background_executor().dispatcher()->now();
  window->rem_size_ = builder.rem_size;

  native.request_decorations(builder.window_decorations.value_or(windowing::WindowDecorations::Server));
  native.set_background_appearance(builder.window_background);
  if (builder.window_bounds) {
    switch (builder.window_bounds->kind()) {
      case windowing::WindowBounds::Kind::Maximized: native.zoom(); break;
      case windowing::WindowBounds::Kind::Fullscreen: native.toggle_fullscreen(); break;
      case windowing::WindowBounds::Kind::Windowed: break;
    }
  }

  window->register_platform_callbacks(app);
  return window;
}

void Window::register_platform_callbacks(app::App& app) {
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
      [weak, handle, state = frame_state_, invalidator = invalidator_](bool force) mutable {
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

void Window::request_frame(const app::WeakApp& weak, windowing::AnyWindowHandle handle, FrameState& state,
                           const app::WindowInvalidator& invalidator, bool force) {
  // Taken out first, so a callback can register one for the following request.
  std::vector<NextFrameCallback> callbacks = std::exchange(*state.next_frame_callbacks.borrow_mut(), {});
  if (!callbacks.empty()) {
    xlog::log_on_error(weak.update_window(handle, [&](Window& window, app::App& app) {
      for (NextFrameCallback& callback : callbacks) callback(window, app);
    }));
  }

  enum class Step { Nothing, Present, DrawAndPresent };
  const bool dirty = invalidator.is_dirty();
  Step step = Step::Nothing;
  if (force || state.needs_present) {
    step = dirty ? Step::DrawAndPresent : Step::Present;
  } else if (state.active) {
    // Shortly after input the last frame is presented again, for the input's feedback.
    const auto since_input = weak.background_executor().dispatcher()->now() - state.last_input_at;
    step = dirty ? Step::DrawAndPresent : since_input < kPresentAfterInput ? Step::Present : Step::Nothing;
  } else if (dirty) {
    step = Step::DrawAndPresent;
  }

  switch (step) {
    case Step::Nothing: return;
    case Step::Present:
      xlog::log_on_error(weak.update_window(handle, [&](Window& window, app::App&) {
        window.platform_window_->draw(window.rendered_frame_.scene);
        window.frame_state_->needs_present = false;
      }));
      return;
    case Step::DrawAndPresent:
      xstd::time::profile("frame duration", [&] {
        xlog::log_on_error(weak.update_window(handle, [&](Window& window, app::App& app) {
          window.draw(app);
          window.platform_window_->draw(window.rendered_frame_.scene);
          window.frame_state_->needs_present = false;
          arena::ELEMENT_ARENA.with_borrow_mut([](arena::Arena& arena) { arena.clear(); });
        }));
      });
      return;
  }
}

namespace {

using WindowObservers = subscription::SubscriberSet<app::NoKey, Window::WindowObserver>;

subscription::Subscription observe_at_once(WindowObservers& observers, Window::WindowObserver observer) {
  auto [subscription, activate] = observers.insert(app::NoKey{}, std::move(observer));
  activate();
  return std::move(subscription);
}

// One calling pass: observers that answer false leave.
void call_observers(WindowObservers& observers, Window& window, app::App& app) {
  observers.retain(app::NoKey{}, [&](Window::WindowObserver& observer) { return observer(window, app); });
}

}  // namespace

void Window::active_status_changed(bool active, app::App& app) {
  frame_state_->active = active;
  modifiers_ = platform_window_->modifiers();
  capslock_ = platform_window_->capslock();
  call_observers(activation_observers_, *this, app);
  bounds_changed(app);
  refresh();
  app.global_mut<app::SystemWindowTabController>().mark_activated(window_id(),
                                                                  app.background_executor().dispatcher()->now());
}

void Window::on_next_frame(NextFrameCallback callback) {
  frame_state_->next_frame_callbacks.borrow_mut()->push_back(std::move(callback));
  platform::frame_needed(*platform_window_);
}

void Window::request_animation_frame() {
  const entity::EntityId view = current_view();
  on_next_frame([view](Window&, app::App& app) { app.notify_entity(view); });
}

subscription::Subscription Window::on_bounds_change(WindowObserver observer) {
  return observe_at_once(bounds_observers_, std::move(observer));
}

subscription::Subscription Window::on_window_appearance_change(WindowObserver observer) {
  return observe_at_once(appearance_observers_, std::move(observer));
}

subscription::Subscription Window::on_window_activation(WindowObserver observer) {
  return observe_at_once(activation_observers_, std::move(observer));
}

void Window::bounds_changed(app::App& app) {
  viewport_size_ = platform_window_->content_size();
  const auto display = platform_window_->display();
  display_id_ = display ? std::optional(display->id()) : std::nullopt;
  refresh();
  call_observers(bounds_observers_, *this, app);
}

WeakWindow Window::downgrade(const app::App& app) const { return WeakWindow{handle_, app.downgrade()}; }

input::WindowEntry WeakWindow::input_entry() const {
  return [window = *this](const std::function<void(Window&, app::App&)>& body) {
    return window.app.update_window(window.handle, [&](Window& target, app::App& app) { body(target, app); }).has_value();
  };
}

void Window::root_not_window_root() { xlog::fatal("root should be window root"); }

windowing::WindowBounds Window::window_bounds() const {
  const geometry::Bounds<geometry::Pixels> bounds = platform_window_->bounds();
  if (platform_window_->is_fullscreen()) return windowing::WindowBounds::fullscreen(bounds);
  if (platform_window_->is_maximized()) return windowing::WindowBounds::maximized(bounds);
  return windowing::WindowBounds::windowed(bounds);
}

void Window::set_client_inset(geometry::Pixels inset) {
  if (client_inset_ && client_inset_->value == inset.value) return;
  client_inset_ = inset;
  platform_window_->set_client_inset(inset);
}

void Window::appearance_changed(app::App& app) {
  appearance_ = platform_window_->appearance();
  call_observers(appearance_observers_, *this, app);
}

void Window::refresh() {
  if (invalidator_.not_drawing()) mark_for_refresh();
}

void Window::mark_for_refresh() {
  refreshing_ = true;
  invalidator_.set_dirty(true);
}

//-----------------------------------------------------------------------------
// The frame being built
//-----------------------------------------------------------------------------

void Window::set_key_context(keymap::KeyContext context) {
  next_frame_.dispatch_tree.set_key_context(std::move(context));
}

void Window::set_focus_handle(const focus::FocusHandle& handle) {
  next_frame_.dispatch_tree.set_focus_id(handle.focus_id());
  if (focused_ == handle.focus_id()) next_frame_.focus = focused_;
}

void Window::on_action(xstd::TypeId action_type, dispatch::ActionListener listener) {
  next_frame_.dispatch_tree.on_action(action_type, std::move(listener));
}

void Window::on_root_action(xstd::TypeId action_type, dispatch::ActionListener listener) {
  next_frame_.dispatch_tree.on_root_action(action_type, std::move(listener));
}

void Window::on_key_event(dispatch::KeyListener listener) { next_frame_.dispatch_tree.on_key_event(std::move(listener)); }

void Window::on_modifiers_changed(dispatch::ModifiersChangedListener listener) {
  next_frame_.dispatch_tree.on_modifiers_change(std::move(listener));
}

//-----------------------------------------------------------------------------
// Layout
//-----------------------------------------------------------------------------

layout::LayoutEngine& Window::layout_engine() {
  // Absent only while a root is solved: a measure closure asked for layout.
  if (!layout_engine_) xlog::fatal("called `Option::unwrap()` on a `None` value");
  return *layout_engine_;
}

layout::LayoutId Window::request_layout(const style::Style& style, std::span<const layout::LayoutId> children,
                                        app::App& app) {
  std::vector<layout::LayoutId>& buffer = app.layout_id_buffer();
  buffer.assign(children.begin(), children.end());
  return layout_engine().request_layout(style, rem_size(), scale_factor(), buffer);
}

layout::LayoutId Window::request_layout(const style::Style& style, std::optional<layout::LayoutId> child,
                                        app::App& app) {
  return request_layout(style, child ? std::span<const layout::LayoutId>(&*child, 1) : std::span<const layout::LayoutId>(),
                        app);
}

layout::LayoutId Window::request_measured_layout(const style::Style& style, layout::MeasureFunction measure) {
  return layout_engine().request_measured_layout(style, rem_size(), scale_factor(), std::move(measure));
}

void Window::compute_layout(layout::LayoutId root, geometry::Size<geometry::AvailableSpace> available_space,
                            app::App& app) {
  layout::LayoutEngine engine = std::move(layout_engine());
  layout_engine_.reset();
  // The engine goes back even when a measure closure throws.
  const ScopeExit put_back{[&] { layout_engine_ = std::move(engine); }};
  engine.compute_layout(root, available_space, *this, app);
}

geometry::Bounds<geometry::Pixels> Window::layout_bounds(layout::LayoutId id) {
  geometry::Bounds<geometry::Pixels> bounds = layout_engine().layout_bounds(id, scale_factor());
  const geometry::Point<geometry::Pixels> offset = element_offset();
  bounds.origin = {bounds.origin.x + offset.x, bounds.origin.y + offset.y};
  return bounds;
}

//-----------------------------------------------------------------------------
// Focus
//-----------------------------------------------------------------------------

void Window::focus(const focus::FocusHandle& handle) {
  if (!focus_enabled_ || focused_ == handle.focus_id()) return;
  focused_ = handle.focus_id();
  pending_input_.reset();
  refresh();
}

void Window::blur() {
  if (!focus_enabled_) return;
  focused_.reset();
  refresh();
}

std::optional<focus::FocusId> Window::live_focus(const app::App& app) const {
  if (!focused_ || !focus::FocusHandle::for_id(*focused_, app.focus_handles())) return std::nullopt;
  return focused_;
}

void Window::focus_next() {
  if (!focus_enabled_) return;
  if (std::optional<focus::FocusHandle> next = rendered_frame_.tab_stops.next(focused_)) focus(*next);
}

void Window::focus_prev() {
  if (!focus_enabled_) return;
  if (std::optional<focus::FocusHandle> prev = rendered_frame_.tab_stops.prev(focused_)) focus(*prev);
}

std::vector<keymap::KeyContext> Window::context_stack() const {
  const dispatch::DispatchTree& tree = rendered_frame_.dispatch_tree;
  return tree.context_stack_for(tree.dispatch_path(focused_node()));
}

dispatch::NodeIndex Window::node_for_focus(std::optional<focus::FocusId> focus) const {
  if (focus) {
    if (const auto node = rendered_frame_.dispatch_tree.focusable_node(*focus)) return *node;
  }
  return 0;
}

}  // namespace zuda::window
