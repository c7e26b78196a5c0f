#pragma once

// The stored forms of the window's input listeners, and the adaptors that
// turn a typed listener into one.
//
// The window keeps key and mouse listeners type-erased: each receives the
// event as an AnyRef, the dispatch phase, the window and the App, and is
// called once per phase for every event of its kind. The adaptor of a typed
// listener compares the event's type with the one its listener expects and
// calls the listener only when they match; other events pass it by.
//
//   dispatch::KeyListener listener =
//       dispatch::typed_listener<KeyUpEvent>([](const KeyUpEvent& event, DispatchPhase phase,
//                                               window::Window& window, app::App& app) { ... });
//
// A mouse listener is registered with the hitbox of its element, and its
// adaptor passes that hitbox on after the phase. Modifier-change and action
// listeners are stored as they are: they are typed already, or the window
// checks the action's type itself.

#include <utility>

#include "xstd/unique_function.h"
#include "zuda/dispatch/dispatch_phase.h"
#include "zuda/hitbox/hitbox.h"
#include "zuda/util/any_ref.h"

namespace zuda::action {
class Action;
}

namespace zuda::app {
class App;
}

namespace zuda::keyboard {
struct ModifiersChangedEvent;
}

namespace zuda::window {
class Window;
}

namespace zuda::dispatch {

// A key listener of a dispatch node (key-down and key-up events).
using KeyListener = xstd::UniqueFunction<void(util::AnyRef event, DispatchPhase phase, window::Window& window,
                                              app::App& app)>;
// A mouse listener of the window for the current frame (down, up, move, scroll).
using MouseListener = xstd::UniqueFunction<void(util::AnyRef event, DispatchPhase phase, window::Window& window,
                                                app::App& app)>;
// An action listener of a dispatch node; called for actions of the type it
// was registered with.
using ActionListener = xstd::UniqueFunction<void(const action::Action& action, DispatchPhase phase,
                                                 window::Window& window, app::App& app)>;
// A modifiers-changed listener of a dispatch node; called from the focused
// node up to the root, with no phase.
using ModifiersChangedListener =
    xstd::UniqueFunction<void(const keyboard::ModifiersChangedEvent& event, window::Window& window, app::App& app)>;

// `listener(const Event&, rest...)` as a listener of type-erased events,
// called as `(AnyRef event, rest...)` and only for events of type Event.
template <typename Event, typename Listener>
auto typed_listener(Listener listener) {
  return [listener = std::move(listener)](util::AnyRef event, auto&&... rest) mutable {
    if (const Event* typed = event.downcast<Event>()) listener(*typed, std::forward<decltype(rest)>(rest)...);
  };
}

// The same for a mouse listener registered with `hitbox`: called as
// `listener(const Event&, DispatchPhase, const Hitbox&, rest...)`.
template <typename Event, typename Listener>
auto typed_mouse_listener(hitbox::Hitbox hitbox, Listener listener) {
  return [hitbox, listener = std::move(listener)](util::AnyRef event, DispatchPhase phase, auto&&... rest) mutable {
    if (const Event* typed = event.downcast<Event>()) {
      listener(*typed, phase, std::as_const(hitbox), std::forward<decltype(rest)>(rest)...);
    }
  };
}

}  // namespace zuda::dispatch
