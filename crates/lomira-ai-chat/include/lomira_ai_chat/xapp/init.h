#pragma once

// The application's own key bindings and its quit hook, installed once at
// start-up (start_up.h):
//   1. the chat window's bindings go into the keymap, and every window is
//      refreshed so that what they show knows them;
//   2. a quit observer, kept for the application's life. When called, it
//      hides every window, so the user sees the program gone at once, then
//      waits - blocking the main thread, at most
//      kQuitWritesBound, logged at warn level when reached - for the writes
//      already handed to the write lanes (chat_db/write_lanes.h), so the
//      last write of a reply that just ended lands however slow the disk
//      is. Then it hands the framework's shutdown the closing of the chat
//      database (chat_db::close_main_db: it waits for an opening in progress
//      and for the writes queued since, and returns at once after a failed
//      opening), for which the shutdown waits at most 100 ms together with
//      the other quit observers.

#include <chrono>

#include "zuda/Forward.h"

namespace lomira_ai_chat::xapp {

inline constexpr std::chrono::seconds kQuitWritesBound{5};

void init(zuda::App& app);

}  // namespace lomira_ai_chat::xapp
