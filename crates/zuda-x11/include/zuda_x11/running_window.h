#pragma once

// Bringing forward the window of another process of the same program, as a
// second start of a single-instance program does before it exits.
//
// The window is found on the display DISPLAY names, among the top-level
// windows and their children (a window manager that frames windows puts the
// program's window inside its frame): the first whose WM_CLASS has
// `window_class` as its class name and, when `pid` is given, whose
// _NET_WM_PID is `pid`. It is then activated as NativeWindow::activate does:
// through the window manager (_NET_ACTIVE_WINDOW) when one runs, else raised
// and given the focus directly.
//
// Errors: the display cannot be opened; "no window of class "<class>""
// (with " of process <pid>" when given).

#include <optional>
#include <string_view>

#include <sys/types.h>

#include "xstd/error.h"

namespace zuda_x11 {

xstd::Result<void> activate_running_window(std::string_view window_class, std::optional<pid_t> pid);

}  // namespace zuda_x11
