#pragma once

#include "zuda/dispatch/listener.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/hitbox/hitbox.h"

namespace zuda::window {

// The mouse listener a focusable element registers first among its own: a
// press in the bubble phase on its hovered hitbox focuses `handle` (when
// focusing is enabled) and marks the event default-prevented, so an
// enclosing focusable element, whose listener bubbles later, leaves the
// focus where it is.
dispatch::MouseListener focus_on_mouse_down(focus::FocusHandle handle, hitbox::HitboxId hitbox);

}  // namespace zuda::window
