/*
 * Joins a platform window to the app: it opens the window, tracks focus, collects what elements
 * register and routes input and actions. Two frames are held. Elements add key contexts, listeners
 * and input handlers to next_frame_, while focus moves and action lookups read rendered_frame_,
 * the last finished one. Changes to focus, bounds or activation end in refresh(), which marks the
 * window dirty unless it is drawing. Work for a later moment keeps a handle or an entity id
 * instead of a pointer to the window.
 */
#include "zuda/window/window.h"

#include <algorithm>
#include <utility>

#include "xlog/fatal.h"
#include "xlog/result_ext.h"
#include "xlog/xlog.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/app/system_window_tab_controller.h"
#include "zuda/platform/platform.h"
#include "zuda/components/fallback_prompt.h"
#include "zuda/prompt/prompt_builder.h"
#include "zuda/text_system/window_text_system.h"
#include "zuda/window/window_builder.h"

namespace zuda::window {

// paint_, states_ and input_ are handed the frames and the platform window, so those members must
// be declared, and thus built, before them. The first dispatch tree copies the keymap pointer and
// the second takes it over, so their order matters too.
Window::Window(xstd::Badge<Window>, windowing::AnyWindowHandle handle, std::unique_ptr<platform::PlatformWindow> platform_window,
               std::shared_ptr<dispatch::DispatchTree::KeymapCell> keymap,
               std::shared_ptr<text_system::WindowTextSystem> text_system)
    : rendered_frame_(dispatch::DispatchTree(keymap)),
      next_frame_(dispatch::DispatchTree(std::move(keymap))),
      native_(handle, std::move(platform_window)),
      paint_(next_frame_, native_.platform_window(), std::move(text_system), native_.platform_window().sprite_atlas(),
             native_.platform_window().content_size()),
      states_(rendered_frame_, next_frame_),
      input_(rendered_frame_, next_frame_, native_.platform_window()) {}

Window::~Window() = default;

future::OneshotReceiver<std::size_t> Window::prompt(windowing::PromptLevel level, std::string_view message,
                                                    std::optional<std::string_view> detail,
                                                    std::span<const std::string_view> answers, app::App& app) {
  // The builder is out of the app until the end of this call. A prompt opened from inside a
  // builder therefore finds none and stops the program.
  std::unique_ptr<prompt::PromptBuilder> builder = app.take_prompt_builder();
  if (!builder) {
    xlog::fatal("internal error: entered unreachable code: Re-entrant window prompting is not supported by ZORO");
  }
  std::vector<windowing::PromptButton> buttons;
  buttons.reserve(answers.size());
  for (const std::string_view answer : answers) buttons.push_back(windowing::PromptButton::from(answer));

  std::optional<future::OneshotReceiver<std::size_t>> receiver;
  // Only the default builder tries the platform's own dialog. If the platform offers none, or the
  // builder is a custom one, the prompt is drawn inside the window.
  if (builder->is_default()) receiver = platform_window().prompt(level, message, detail, buttons);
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
  // custom() is null for the default builder, which then uses the fallback prompt. Either way the
  // sender travels inside the handle and the answer arrives at the receiver. Setting prompt_
  // replaces a prompt that was still shown.
  if (prompt::CustomPromptBuilder* build = builder.custom()) {
    prompt_ = (*build)(level, message, detail, answers, std::move(handle), *this, app);
  } else {
    prompt_ = components::fallback_prompt(level, message, detail, answers, std::move(handle), *this, app);
  }
  return std::move(receiver);
}

void Window::dismiss_prompt(entity::EntityId view) {
  // Compared by view, so a late dismissal from an earlier prompt cannot remove the one now shown.
  if (prompt_ && prompt_->view().entity_id() == view) prompt_.reset();
}

xstd::Result<std::unique_ptr<Window>> Window::create(windowing::AnyWindowHandle handle, const WindowBuilder& builder,
                                                     app::App& app) {
  // If the platform cannot open the window, the error is returned before a Window exists or tabs
  // are registered.
  std::unique_ptr<platform::PlatformWindow> platform_window =
      XTRY(app.platform().open_window(handle, platform::PlatformWindowBuilder::from(builder)));
  auto window = std::make_unique<Window>(xstd::Badge<Window>{}, handle, std::move(platform_window), app.keymap(),
                                         std::make_shared<text_system::WindowTextSystem>(app.text_system()));
  platform::PlatformWindow& native = window->platform_window();

  app.global_mut<app::SystemWindowTabController>().init_tab_bar_visible(native.tab_bar_visible());
  if (auto tabs = native.tabbed_windows()) app::SystemWindowTabController::add_tab(app, handle.id, std::move(*tabs));

  // Marked dirty directly, so that the new window gets its first frame.
  window->invalidator_.set_dirty(true);
  window->native_.input_arrived(app.background_executor().dispatcher()->now());
  window->set_rem_size(builder.rem_size);

  native.request_decorations(builder.window_decorations.value_or(windowing::WindowDecorations::Server));
  native.set_background_appearance(builder.window_background);
  if (builder.window_bounds) {
    switch (builder.window_bounds->kind()) {
      case windowing::WindowBounds::Kind::Maximized: native.zoom(); break;
      // This is a toggle, so it relies on the window not having opened in fullscreen already.
      case windowing::WindowBounds::Kind::Fullscreen: native.toggle_fullscreen(); break;
      case windowing::WindowBounds::Kind::Windowed: break;
    }
  }

  // Comes last, so the callbacks are not yet in place while the steps above change the window's
  // state.
  window->register_platform_callbacks(app);
  return window;
}

// The new state is stored before the activation observers run, so they see it. bounds_changed then
// calls the bounds observers as well, so a change of activation reaches both lists even if the
// size stayed the same.
void Window::active_status_changed(bool active, app::App& app) {
  native_.set_active(active);
  input_.read_keyboard_state(platform_window());
  call_observers(activation_observers_, app);
  bounds_changed(app);
  refresh();
  app.global_mut<app::SystemWindowTabController>().mark_activated(window_id(),
                                                                  app.background_executor().dispatcher()->now());
}

void Window::request_animation_frame() {
  // Taken now, because the callback runs when this view is no longer the current one.
  const entity::EntityId view = current_view();
  on_next_frame([view](Window&, app::App& app) { app.notify_entity(view); });
}

namespace {

// The parameters are taken by value because they must survive the wait; a reference could dangle
// by the time the coroutine resumes.
future::Future<void> notify_after(app::WeakApp app, std::chrono::nanoseconds delay, entity::EntityId view,
                                  std::weak_ptr<const void> asker) {
  co_await app.background_executor().timer(delay);
  (void)app.update([&](app::AppManager& manager) {
    // Checked after the delay, so an asker that went away in the meantime cancels the
    // notification. An empty pointer counts as expired, so the caller must pass one with a living
    // owner.
    if (!asker.expired()) manager.app().notify_entity(view);
  });
}

}  // namespace

void Window::request_animation_frame_after(std::chrono::nanoseconds delay, std::weak_ptr<const void> asker,
                                           app::App& app) {
  const entity::EntityId view = current_view();
  // The task is detached and nobody can cancel it; the weak asker is what makes it harmless once
  // its owner is gone.
  app.spawn([delay, view, asker = std::move(asker)](app::WeakApp app) {
       return notify_after(std::move(app), delay, view, asker);
     }).detach();
}

// Viewport and display are updated before the observers run, so these read the new values.
void Window::bounds_changed(app::App& app) {
  paint_.set_viewport_size(platform_window().content_size());
  native_.read_display();
  refresh();
  call_observers(bounds_observers_, app);
}

WeakWindow Window::downgrade(const app::App& app) const { return WeakWindow{handle(), app.downgrade()}; }

input::WindowEntry WeakWindow::input_entry() const {
  // The closure holds a copy of the weak window, not the window itself, so it may outlive it. It
  // returns false when the update fails.
  return [window = *this](const std::function<void(Window&, app::App&)>& body) {
    return window.app.update_window(window.handle, [&](Window& target, app::App& app) { body(target, app); }).has_value();
  };
}

void Window::root_not_window_root() { xlog::fatal("root should be window root"); }

void Window::refresh() {
  // A call during drawing is ignored; mark_for_refresh skips this test.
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
  // The frame takes over the focus only when the focused element registers in it, so an element
  // that is no longer drawn does not pass its focus on.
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
// Focus
//-----------------------------------------------------------------------------

void Window::focus(const focus::FocusHandle& handle) {
  // Focusing what already has focus changes nothing, so a key sequence in progress survives. A
  // real change drops it, since its remaining keys would go to another element.
  if (!focus_enabled_ || focused_ == handle.focus_id()) return;
  focused_ = handle.focus_id();
  input_.pending_input().reset();
  refresh();
}

void Window::blur() {
  if (!focus_enabled_) return;
  focused_.reset();
  refresh();
}

std::optional<focus::FocusId> Window::live_focus(const app::App& app) const {
  // focused_ may outlast the handles of its element, so the id counts only while a handle can
  // still be made for it.
  if (!focused_ || !focus::FocusHandle::for_id(*focused_, app.focus_handles())) return std::nullopt;
  return focused_;
}

void Window::focus_next() {
  if (!focus_enabled_) return;
  // The tab order is that of the last rendered frame, so an element added since then is reached
  // only after the next draw. No next stop leaves the focus where it is.
  if (std::optional<focus::FocusHandle> next = rendered_frame_.tab_stops.next(focused_)) focus(*next);
}

void Window::focus_prev() {
  if (!focus_enabled_) return;
  if (std::optional<focus::FocusHandle> prev = rendered_frame_.tab_stops.prev(focused_)) focus(*prev);
}

namespace {
focus::TabStopMap::Within inside(const dispatch::DispatchTree& tree, focus::FocusId scope) {
  // The filter refers to the tree without owning it, so it must not be kept beyond the frame it
  // was made for.
  return [&tree, scope](focus::FocusId stop) { return tree.focus_contains(scope, stop); };
}
}  // namespace

void Window::focus_next_within(focus::FocusId scope) {
  if (!focus_enabled_) return;
  const focus::TabStopMap::Within within = inside(rendered_frame_.dispatch_tree, scope);
  if (std::optional<focus::FocusHandle> next = rendered_frame_.tab_stops.next(focused_, within)) focus(*next);
}

void Window::focus_prev_within(focus::FocusId scope) {
  if (!focus_enabled_) return;
  const focus::TabStopMap::Within within = inside(rendered_frame_.dispatch_tree, scope);
  if (std::optional<focus::FocusHandle> prev = rendered_frame_.tab_stops.prev(focused_, within)) focus(*prev);
}

std::vector<keymap::KeyContext> Window::context_stack() const {
  const dispatch::DispatchTree& tree = rendered_frame_.dispatch_tree;
  return tree.context_stack_for(tree.dispatch_path(focused_node()));
}

void Window::compute_layout(layout::LayoutId root, geometry::Size<geometry::AvailableSpace> available_space,
                            app::App& app) {
  // The engine is taken out of paint_ while it solves, because measure closures are given this
  // window. One that asks it for layout meets the fatal check in PaintContext::layout_engine.
  paint_.with_layout_engine_out(
      [&](layout::LayoutEngine& engine) { engine.compute_layout(root, available_space, *this, app); });
}

DispatchEventResult Window::dispatch_event(platform::PlatformInput event, app::App& app) {
  // The time is noted before dispatch, so handlers already run with it up to date.
  native_.input_arrived(app.background_executor().dispatcher()->now());
  return input_.dispatch_event(std::move(event), *this, app);
}

void Window::handle_input(const focus::FocusHandle& handle, std::unique_ptr<input::InputHandler> handler,
                          const app::App& app) {
  // A handler from an element without focus is dropped silently, so elements may call this on each
  // paint without checking first.
  if (!is_focused(handle.focus_id())) return;
  next_frame_.input_handlers.emplace_back(input::PlatformInputHandler{downgrade(app).input_entry(), std::move(handler)});
}

void Window::dispatch_action(action::BoxedAction action, app::App& app) {
  // The focus is fixed now but its node is looked up when the deferred call runs, since another
  // frame may have been rendered by then and node indices belong to one tree. A failed window
  // update is only logged.
  const std::optional<focus::FocusId> focus = live_focus(app);
  app.defer([window = handle(), focus, action = std::move(action)](app::AppManager& manager) {
    xlog::log_on_error(manager.update_window(window, [&](Window& target, app::App& app) {
      target.dispatch_action_on_node(target.node_for_focus(focus), *action, app);
    }));
  });
}

bool Window::action_available(const action::Action& action) const {
  return rendered_frame_.dispatch_tree.is_action_available(action, focused_node());
}

// With no focus, or with a focused element missing from the rendered frame, node 0 is used, so an
// action still has a place to start.
dispatch::NodeIndex Window::node_for_focus(std::optional<focus::FocusId> focus) const {
  if (focus) {
    if (const auto node = rendered_frame_.dispatch_tree.focusable_node(*focus)) return *node;
  }
  return 0;
}

}  // namespace zuda::window
