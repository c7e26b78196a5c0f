#pragma once

// Who draws a window's buttons, and so what a self-drawn title bar has to
// add: the window system's own buttons sit over the bar (SystemButtons, the
// bar keeps clear of them), or the bar draws minimise, maximise and close
// itself. With OwnControlsAndMenu the platform also moves the window and
// shows its menu from the bar's drag region; with OwnControls the bar does
// only what its own handlers do.

#include <cstdint>

namespace zuda::windowing {

enum class PlatformStyle : std::uint8_t { SystemButtons = 0, OwnControlsAndMenu = 1, OwnControls = 2 };

}  // namespace zuda::windowing
