#pragma once

// "no_action::NoAction": bound to keystrokes to disable them. No listener
// handles it; the keymap recognises it by its type and lets it hide bindings
// of lower precedence for the same keystrokes.

#include "zuda/action/action.h"

namespace zuda::action {

ZUDA_ACTIONS(no_action, NoAction)

}  // namespace zuda::action
