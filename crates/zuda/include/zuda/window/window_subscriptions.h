#pragma once

// An entity's subscriptions to its window's events: activation, focus onto
// a handle and focus off it. Each is made from the entity's Context while it
// is built or updated, holds the entity weakly, and runs its handler in an
// update of the entity; the window drops it at the first event after the
// entity is released, or when its Subscription is dropped. Active at once.
//
//   subscriptions.push_back(window::on_focus(cx, window, focus_handle,
//       [](Input& input, const WindowFocusEvent&, Window& window, Context<Input>& cx) { ... }));
//
// The window reports focus changes after a draw, and only while it is active
// (window.h: on_focus).

#include <utility>

#include "zuda/app/app_templates.h"
#include "zuda/entity/context.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/focus/window_focus_event.h"
#include "zuda/subscription/subscription.h"
#include "zuda/window/window.h"

namespace zuda::window {

// `handler(T&, Window&, Context<T>&)` whenever `window` becomes active or
// inactive (Window::active tells which).
template <typename T, typename F>
subscription::Subscription on_window_activation(entity::Context<T>& cx, Window& window, F handler) {
  return window.on_window_activation(
      [entity = cx.weak_entity(), handler = std::move(handler)](Window& window, app::App& app) mutable {
        return entity.update(app, [&](T& state, entity::Context<T>& cx) { handler(state, window, cx); });
      });
}

namespace detail {

// The focus subscriptions differ only in which change of `handle`'s focus
// they answer: `moved(event, focus_id)` tells.
template <typename T, typename Moved, typename F>
subscription::Subscription on_focus_change(entity::Context<T>& cx, Window& window, const focus::FocusHandle& handle,
                                           Moved moved, F handler) {
  return window.on_focus([entity = cx.weak_entity(), focus_id = handle.focus_id(), moved, handler = std::move(handler)](
                             const focus::WindowFocusEvent& event, Window& window, app::App& app) mutable {
    if (!moved(event, focus_id)) return entity.upgrade().has_value();
    return entity.update(app, [&](T& state, entity::Context<T>& cx) { handler(state, event, window, cx); });
  });
}

}  // namespace detail

// `handler(T&, const WindowFocusEvent&, Window&, Context<T>&)` when the
// focus of `window` moves onto `handle` (WindowFocusEvent::is_focus).
template <typename T, typename F>
subscription::Subscription on_focus(entity::Context<T>& cx, Window& window, const focus::FocusHandle& handle,
                                    F handler) {
  return detail::on_focus_change(
      cx, window, handle, [](const focus::WindowFocusEvent& event, focus::FocusId id) { return event.is_focus(id); },
      std::move(handler));
}

// The same when the focus moves off `handle` (WindowFocusEvent::is_blur).
template <typename T, typename F>
subscription::Subscription on_blur(entity::Context<T>& cx, Window& window, const focus::FocusHandle& handle,
                                   F handler) {
  return detail::on_focus_change(
      cx, window, handle, [](const focus::WindowFocusEvent& event, focus::FocusId id) { return event.is_blur(id); },
      std::move(handler));
}

}  // namespace zuda::window
