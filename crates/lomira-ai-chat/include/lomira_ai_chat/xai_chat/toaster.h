#pragma once

// The chat window's toasts: short messages the window shows until the user
// closes them. Here the state; the views that draw them come with the
// window.

#include <vector>

#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"

namespace lomira_ai_chat::xai_chat {

struct Toast {
  xstd::SharedString message;
  bool has_close_button = true;
};

// The stack of shown toasts, oldest first.
struct Toaster {
  std::vector<zuda::Entity<Toast>> toasts;
};

// Shows `message` as a new toast with a close button, inside an update of
// the toaster. Logs "toast: <message as a quoted text>" at debug level
// (target "lomira_ai_chat::xtoaster").
void xtoaster(Toaster& toaster, xstd::SharedString message, zuda::Context<Toaster>& cx);

}  // namespace lomira_ai_chat::xai_chat
