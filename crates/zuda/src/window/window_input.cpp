// The window's keyboard entry, its pending multi-keystroke input and action
// dispatch along the rendered frame's dispatch tree.

#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "xlog/result_ext.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/window/window.h"

namespace zuda::window {

using dispatch::DispatchPhase;

namespace {

// Calls `call(listener, phase)` for the listeners of the path's nodes,
// capturing from the root, then bubbling back up, until propagation stops;
// returns whether it is still on. `listeners_of(index)` hands out a copy of
// a node's list, since a listener may redraw the window and so replace the tree.
template <typename ListenersOf, typename Call>
bool capture_then_bubble(const dispatch::DispatchPath& path, const app::App& app, ListenersOf listeners_of,
                         Call call) {
  // For a path root, A, B the calls run root, A, B in the capture phase and then B, A, root in the
  // bubble phase. Propagation is read after each call, so a listener that stops it also silences
  // the later listeners of its own node.
  for (const dispatch::NodeIndex index : path) {
    for (const auto& listener : listeners_of(index)) {
      call(*listener, DispatchPhase::Capture);
      if (!app.propagate_event()) return false;
    }
  }
  // The index is decremented before it is used, so the loop starts at the last node and an empty
  // path calls nothing.
  for (auto index = path.end(); index != path.begin();) {
    for (const auto& listener : listeners_of(*--index)) {
      call(*listener, DispatchPhase::Bubble);
      if (!app.propagate_event()) return false;
    }
  }
  return true;
}

}  // namespace

//-----------------------------------------------------------------------------
// Keyboard input
//-----------------------------------------------------------------------------

DispatchEventResult Window::dispatch_event(keyboard::KeyInput event, app::App& app) {
  // The time is taken before the possible redraw below, so it marks when the input arrived rather
  // than when drawing ended.
  frame_state_->last_input_at = app.background_executor().dispatcher()->now();
  // Cleared for each event, since the result returned at the end reads it; otherwise an earlier
  // event's value would leak into this one.
  default_prevented_ = false;
  if (invalidator_.is_dirty()) {
    // Dispatch against what the user sees now.
    draw(app);
  }
  const app::App::DispatchScope dispatching = app.begin_dispatch();
  // Node and path are looked up after the possible draw, because node indices belong to one tree
  // and drawing replaces the rendered one.
  const dispatch::NodeIndex node = focused_node();
  const dispatch::DispatchPath path = rendered_frame_.dispatch_tree.dispatch_path(node);

  if (const auto* down = std::get_if<keyboard::KeyDownEvent>(&event)) {
    dispatch_key_down(*down, node, path, app);
  } else if (const auto* up = std::get_if<keyboard::KeyUpEvent>(&event)) {
    dispatch_key_listeners(util::AnyRef::to(*up), path, app);
  } else {
    const auto& changed = std::get<keyboard::ModifiersChangedEvent>(event);
    dispatch_key_listeners(util::AnyRef::to(changed), path, app);
    // Key listeners see a modifier change first; the listeners dedicated to it get it if none of
    // those stopped propagation.
    if (app.propagate_event()) dispatch_modifiers_changed(changed, path, app);
  }
  return DispatchEventResult{.propagate = app.propagate_event(), .default_prevented = default_prevented_};
}

// Feeds one keystroke, with those typed before it, to the dispatch tree and acts on the answer in
// a fixed order: replay the earlier keystrokes that led nowhere, then either wait for more or
// dispatch now. With one keystroke pending and a second typed, the tree gets the first as
// typed_before and the second as the event.
void Window::dispatch_key_down(const keyboard::KeyDownEvent& event, dispatch::NodeIndex node,
                               const dispatch::DispatchPath& path, app::App& app) {
  // A sequence begun under another focus does not continue here; dropping it
  // cancels its timer.
  std::optional<PendingInput> pending = std::exchange(pending_input_, std::nullopt);
  if (pending && pending->focus != focused_) pending.reset();
  dispatch::PendingKeystrokes typed_before;
  if (pending) typed_before = std::move(pending->keystrokes);

  dispatch::KeyDispatchResult result =
      rendered_frame_.dispatch_tree.dispatch_key(event.keystroke, std::move(typed_before), path);
  if (!result.to_replay.empty()) {
    replay_pending_input(std::move(result.to_replay), app);
    // A replayed keystroke may have been handled and left propagation off; the new keystroke is a
    // separate one and must start with it on.
    app.set_propagate_event(true);
  }
  // The stored entry brings a new timer, so the time-out counts from the latest keystroke and not
  // from the start of the sequence.
  if (!result.pending.empty()) {
    // Wait for the rest of the binding; nothing else sees the keystroke.
    pending_input_ = PendingInput{std::move(result.pending), focused_, spawn_pending_input_timer(app)};
    return;
  }
  dispatch_bindings_or_key(result.bindings, event, node, path, app);
}

// Dispatches the held-back keystrokes in typing order, as if they were pressed now. Propagation is
// switched on before each one, so handling the first does not swallow the second. The caller must
// hold a dispatch scope.
void Window::replay_pending_input(dispatch::Replays replays, app::App& app) {
  const dispatch::NodeIndex node = focused_node();
  const dispatch::DispatchPath path = rendered_frame_.dispatch_tree.dispatch_path(node);
  for (dispatch::Replay& replay : replays) {
    const keyboard::KeyDownEvent event{std::move(replay.keystroke), false};
    app.set_propagate_event(true);
    dispatch_bindings_or_key(replay.bindings, event, node, path, app);
  }
}

// Tries the bindings in the given order and stops at the first whose action is handled. With two
// bindings where nothing listens for the first action, propagation stays on and the second is
// tried. The raw key reaches the key listeners when the list is empty or no action was handled.
void Window::dispatch_bindings_or_key(std::span<const keymap::KeyBinding> bindings,
                                      const keyboard::KeyDownEvent& event, dispatch::NodeIndex node,
                                      const dispatch::DispatchPath& path, app::App& app) {
  for (const keymap::KeyBinding& binding : bindings) {
    dispatch_action_in_current(node, binding.action(), app);
    if (!app.propagate_event()) return;
  }
  dispatch_key_listeners(util::AnyRef::to(event), path, app);
}

void Window::dispatch_key_listeners(util::AnyRef event, const dispatch::DispatchPath& path, app::App& app) {
  const dispatch::DispatchTree& tree = rendered_frame_.dispatch_tree;
  const auto listeners_of = [&](dispatch::NodeIndex index) {
    // The node is looked up again at each step, and an index the tree does not know yields an
    // empty list, so the walk goes on past it.
    const dispatch::DispatchNode* node = tree.node(index);
    return node != nullptr ? node->key_listeners : std::vector<std::shared_ptr<dispatch::KeyListener>>{};
  };
  capture_then_bubble(path, app, listeners_of, [&](dispatch::KeyListener& listener, DispatchPhase phase) {
    listener(event, phase, *this, app);
  });
}

// Bubbles from the focused node to the root with no capture phase, unlike the key listeners.
void Window::dispatch_modifiers_changed(const keyboard::ModifiersChangedEvent& event,
                                        const dispatch::DispatchPath& path, app::App& app) {
  for (auto index = path.end(); index != path.begin();) {
    const dispatch::DispatchNode* node = rendered_frame_.dispatch_tree.node(*--index);
    if (node == nullptr) continue;
    // Iterates over a copy, since a listener may redraw and destroy the node; the node pointer is
    // not used again after the copy is made.
    for (const auto& listener : std::vector(node->modifiers_changed_listeners)) {
      (*listener)(event, *this, app);
      if (!app.propagate_event()) return;
    }
  }
}

// The parameters are taken by value because they must survive the wait inside the coroutine. The
// window is reached through its handle, so a failed update is logged instead of touching a dead
// window.
future::Future<void> Window::replay_after_timeout(app::WeakApp app, AnyWindowHandle window) {
  co_await app.background_executor().timer(kPendingInputTimeout);
  xlog::log_on_error(
      app.update_window(window, [](Window& window, app::App& app) { window.replay_timed_out_input(app); }));
}

future::Task<void> Window::spawn_pending_input_timer(app::App& app) {
  // Captures the handle and not `this`. The returned task has to be stored by the caller, as
  // dropping it cancels the timer.
  return app.spawn([window = handle_](app::WeakApp app) { return replay_after_timeout(std::move(app), window); });
}

void Window::replay_timed_out_input(app::App& app) {
  // Pending input is emptied before anything is replayed, so listeners run by the replay find no
  // sequence in progress. Keystrokes typed under another focus are dropped without being replayed.
  std::optional<PendingInput> pending = std::exchange(pending_input_, std::nullopt);
  if (!pending || pending->focus != focused_) return;
  const dispatch::DispatchTree& tree = rendered_frame_.dispatch_tree;
  dispatch::Replays replays = tree.flush_dispatch(std::move(pending->keystrokes), tree.dispatch_path(focused_node()));
  const app::App::DispatchScope dispatching = app.begin_dispatch();
  replay_pending_input(std::move(replays), app);
  // `pending` holds the timer task that is running this: it is cancelled
  // here and finishes harmlessly.
}

//-----------------------------------------------------------------------------
// Actions
//-----------------------------------------------------------------------------

void Window::dispatch_action_on_node(dispatch::NodeIndex node, const action::Action& action, app::App& app) {
  const app::App::DispatchScope dispatching = app.begin_dispatch();
  dispatch_action_in_current(node, action, app);
}

void Window::dispatch_action_in_current(dispatch::NodeIndex node, const action::Action& action, app::App& app) {
  const xstd::TypeId type = action.type_id();
  const dispatch::DispatchTree& tree = rendered_frame_.dispatch_tree;
  const dispatch::DispatchPath path = tree.dispatch_path(node);
  // Gathers the node's listeners registered for exactly this action type, as shared pointers that
  // keep a listener alive while it runs even if its tree goes away.
  const auto listeners_of = [&](dispatch::NodeIndex index) {
    std::vector<std::shared_ptr<dispatch::ActionListener>> matching;
    if (const dispatch::DispatchNode* on_path = tree.node(index)) {
      for (const dispatch::DispatchActionListener& entry : on_path->action_listeners) {
        if (entry.action_type == type) matching.push_back(entry.listener);
      }
    }
    return matching;
  };

  // Earlier bindings or listeners may have left the flag off, which would end this dispatch after
  // its first listener.
  app.set_propagate_event(true);
  // The application is the outermost listener: first to capture, last to bubble.
  const bool app_listens = app.listens_for_action(type);
  if (app_listens) {
    app.dispatch_global_action(action, DispatchPhase::Capture);
    if (!app.propagate_event()) return;
  }
  // Capture listeners leave propagation on unless they stop it. In the bubble phase it is switched
  // off before the call, so a listener that does nothing special ends the walk, and one that turns
  // propagation on again passes the action to the next listener outward. If the walk ends with it
  // on, nobody on the path took the action.
  const bool unhandled =
      capture_then_bubble(path, app, listeners_of, [&](dispatch::ActionListener& listener, DispatchPhase phase) {
        // A bubble listener handles the action unless it passes it on.
        if (phase == DispatchPhase::Bubble) app.stop_propagation();
        listener(action, phase, *this, app);
      });
  if (!unhandled) return;
  if (app_listens) {
    app.dispatch_global_action(action, DispatchPhase::Bubble);
    // An action the application listens for is the application's to handle.
    app.stop_propagation();
  }
}

void Window::dispatch_action(action::BoxedAction action, app::App& app) {
  // The focus is read now but turned into a node later, inside the deferred call: focus may move
  // in between, and a node index taken now could belong to a tree that has since been replaced.
  const std::optional<focus::FocusId> focus = live_focus(app);
  // The closure owns the action, since the caller's frame is gone by the time it runs.
  app.defer([window = handle_, focus, action = std::move(action)](app::AppManager& manager) {
    xlog::log_on_error(manager.update_window(window, [&](Window& target, app::App& app) {
      target.dispatch_action_on_node(target.node_for_focus(focus), *action, app);
    }));
  });
}

bool Window::action_available(const action::Action& action) const {
  return rendered_frame_.dispatch_tree.is_action_available(action, focused_node());
}

}  // namespace zuda::window
