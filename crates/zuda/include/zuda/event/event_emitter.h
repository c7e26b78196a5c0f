#pragma once

// Entity events are typed: a state type declares the event types its entity
// emits, and emitting or subscribing to any other type does not compile.
//
//   struct TextInput {
//     using Events = zuda::event::Emits<TextInputEvent, DismissEvent>;
//     ...
//   };
//
// A type that cannot be edited declares its events through a specialisation:
//
//   template <> struct zuda::event::EventsOf<float> { using type = Emits<float>; };

#include <type_traits>

namespace zuda::event {

template <typename... Events>
struct Emits {};

// The events a state type emits: T::Events when declared, else none.
template <typename T>
struct EventsOf {
  using type = Emits<>;
};

template <typename T>
  requires requires { typename T::Events; }
struct EventsOf<T> {
  using type = typename T::Events;
};

namespace detail {
template <typename List, typename E>
inline constexpr bool listed = false;

template <typename... Events, typename E>
inline constexpr bool listed<Emits<Events...>, E> = (std::is_same_v<Events, E> || ...);
}  // namespace detail

// Entities of state type T emit events of type E.
template <typename T, typename E>
concept EmitsEvent = detail::listed<typename EventsOf<T>::type, E>;

}  // namespace zuda::event
