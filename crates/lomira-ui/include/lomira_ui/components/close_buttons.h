#pragma once

// The two buttons that close a dialog or drawer from inside its body:
//
//   x_button       "X"       ghost, the tabler X icon
//   cancel_button  "Cancel"  soft gray, the text "Cancel"
//
// A click makes the given floating content entity emit DismissEvent, the
// request its links carry to the behaviour-only content (which then plays
// its exit). The buttons keep only the entity's id, never a handle. Like
// every kit button they are built anew each frame.

#include "lomira_ui/components/button.h"
#include "zuda/entity/entity.h"
#include "zuda/entity/entity_id.h"
#include "zuda/event/dismiss.h"
#include "zuda/event/event_emitter.h"

namespace lomira_ui::components {

namespace detail {
Button x_button(zuda::entity::EntityId content);
Button cancel_button(zuda::entity::EntityId content);
}  // namespace detail

// `content` is an Entity<T> or a WeakEntity<T> (a body builder stored in the
// content's own state holds its content weakly).
template <template <typename> class Handle, typename T>
  requires zuda::event::EmitsEvent<T, zuda::event::DismissEvent>
Button x_button(const Handle<T>& content) {
  return detail::x_button(content.entity_id());
}

template <template <typename> class Handle, typename T>
  requires zuda::event::EmitsEvent<T, zuda::event::DismissEvent>
Button cancel_button(const Handle<T>& content) {
  return detail::cancel_button(content.entity_id());
}

}  // namespace lomira_ui::components
