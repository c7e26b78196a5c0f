#pragma once

// The application's start-up: the one routine that assembles the running
// application and opens its main window. The program entry runs it once,
// when the platform has finished launching, with the application manager
// borrowed; the end-to-end tests run the same routine in their own process.
//
// Steps, in this order (each relies on the ones before it):
//   1. the async runtime (5 workers): the HTTP client and the application
//      state spawn on it;
//   2. the HTTP client (300 s timeout);
//   3. the application state, which reads the configuration file; the
//      record is logged at debug level ("app_config_state=");
//   4. the highlighter on the default light code theme ("syntax manager
//      should be created");
//   5. the radix theme (medium radius), the quillet theme (density 0) and
//      the kit theme over them (the radix skin);
//   6. the updater, the credential store ("lomira-ai-chat"), the
//      application-wide commands with the release record (cmd-q, cmd-w,
//      About, Quit, CloseWindow; quitting when the last window closes);
//   7. the code fonts ("syntax asset manager should init"), the component
//      library's bindings and globals, the kit's tooltip look over them, the
//      application's fonts ("app asset manager should init");
//   8. the application's bindings and quit hook (xapp/init.h);
//   9. the menus "Lomira AI Chat", "File" and "Window", kept by the
//      platform as its menu model;
//  10. the asset source, the HTTP client, then the globals radix theme,
//      quillet theme, kit theme and highlighter, in that order; the files
//      folder of the rich text;
//  11. activation, and the main window: "Lomira AI Chat", the saved bounds
//      and display or 900 × 576 centred on the primary display, at least
//      800 × 200, drawing its own title bar, of window class
//      chat_app::kAppId (both windows carry it; a second start finds the
//      chat window by it), the chat window inside the application's window
//      root in "IBM Plex Sans";
//  12. the database opening (chat_db::init), never awaited, started once
//      the window has presented its first frame (at once when it did not
//      open): the welcome page and the sidebar's frame show while a new
//      file is created, migrated and seeded, whose sync to disk could
//      otherwise hold that frame.
//
// A folder of the data folder that cannot be created stops nothing: the
// database reports it in the window, and the files folder is logged.
//
// Returns the main window, or the error of opening it, logged at error
// level; the caller then ends the program with a failure status, since a
// program without a window cannot be reached.

#include <string_view>

#include "xstd/error.h"
#include "zuda/Forward.h"
#include "zuda/windowing/window_id.h"

namespace lomira_ai_chat {

xstd::Result<zuda::AnyWindowHandle> start_up(zuda::AppManager& manager);

}  // namespace lomira_ai_chat
