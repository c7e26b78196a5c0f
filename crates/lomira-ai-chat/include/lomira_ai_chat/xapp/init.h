#pragma once

// The application's own key bindings and its quit hook, installed once at
// start-up (start_up.h):
//   1. the chat window's bindings go into the keymap, and every window is
//      refreshed so that what they show knows them;
//   2. a quit observer, kept for the application's life, hands the
//      framework's shutdown the closing of the chat database
//      (chat_db::close_main_db: it waits for an opening in progress and for
//      the writes already queued, and returns at once after a failed
//      opening). The shutdown waits at most 100 ms for all quit observers
//      together.

#include "zuda/Forward.h"

namespace lomira_ai_chat::xapp {

void init(zuda::App& app);

}  // namespace lomira_ai_chat::xapp
