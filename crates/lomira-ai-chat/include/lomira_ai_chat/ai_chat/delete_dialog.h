#pragma once

// The dialog that confirms a deletion (a thread, a message): 400 px wide, a
// title, one question, then "Cancel" and a ruby "Delete" on the right.
//
// "Cancel" closes it and changes nothing. "Delete" asks the dialog to close
// first, so it plays its exit over what is still there, then runs the
// deletion. Made by the dialog root's content builder at each opening.
// Main thread only.

#include <functional>

#include "lomira_ui/components/dialog_content.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"

namespace lomira_ai_chat::ai_chat {

zuda::Entity<lomira_ui::components::DialogContent> delete_dialog_content_entity(
    xstd::SharedString title, xstd::SharedString question, std::function<void(zuda::App&)> delete_, zuda::App& app);

}  // namespace lomira_ai_chat::ai_chat
