#pragma once

// The application-wide commands - About, Quit and CloseWindow - with their
// key bindings and handlers, and the rule that the application quits when
// its last window closes.
//
//   xapp::init(xapp::AppRelease::current(), app);   // once, before the first window opens
//
// init stores the release record as the AppRelease global, binds "cmd-q" to
// Quit and "cmd-w" to CloseWindow in every context, and handles the three
// actions on the application in the bubble phase, so a window's own handler
// of the same action wins. Quit quits; CloseWindow closes the active window;
// About asks the active window to show the name, channel and version with
// one "OK". With no active window, About and CloseWindow do nothing; a
// window that went meanwhile is logged.

#include <string>

#include "xapp/app_release.h"
#include "zuda/action/action.h"
#include "zuda/Forward.h"

namespace xapp::xaction {
ZUDA_ACTIONS(action, About, Quit, CloseWindow)
}  // namespace xapp::xaction

namespace xapp {

void init(AppRelease release, zuda::App& app);

// The About box's message: "<name> <channel> v<version>".
std::string about_message(const AppRelease& release);

}  // namespace xapp
