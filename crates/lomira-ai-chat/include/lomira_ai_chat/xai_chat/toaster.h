#pragma once

// The chat window's toasts: the kit's toaster (top right, below the title
// bar). The application's own notices (an error's text, "Please enter a
// message" and the like) stay until the user closes them with their X: a
// reply that failed while the user looked away must still be there to read.

#include <string>

#include "lomira_ui/components/toast.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"

namespace lomira_ai_chat::xai_chat {

using Toaster = lomira_ui::components::Toaster;

// A kit toast showing `message` whole, without a timeout, with an X to close
// it and a button that copies the message.
zuda::Entity<lomira_ui::components::Toast> lasting_toast_entity(std::string message, zuda::App& app);

// Shows `message` as a new lasting toast, inside an update of the toaster.
// Logs "toast: <message as a quoted text>" at debug level (target
// "lomira_ai_chat::xtoaster").
void xtoaster(Toaster& toaster, xstd::SharedString message, zuda::Context<Toaster>& cx);

}  // namespace lomira_ai_chat::xai_chat
