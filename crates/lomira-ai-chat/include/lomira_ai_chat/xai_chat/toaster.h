#pragma once

// The chat window's toasts: the kit's toaster (top right), whose toasts
// close by themselves after 3 s.

#include "lomira_ui/components/toast.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"

namespace lomira_ai_chat::xai_chat {

using Toaster = lomira_ui::components::Toaster;

// Shows `message` as a new kit toast, inside an update of the toaster.
// Logs "toast: <message as a quoted text>" at debug level (target
// "lomira_ai_chat::xtoaster").
void xtoaster(Toaster& toaster, xstd::SharedString message, zuda::Context<Toaster>& cx);

}  // namespace lomira_ai_chat::xai_chat
