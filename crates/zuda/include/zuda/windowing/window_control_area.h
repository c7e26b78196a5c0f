#pragma once

// The parts of a self-drawn title bar that the window manager treats as its
// own controls: the area that moves the window and the three buttons. The
// title bar records them with their hitboxes while it paints; the platform
// asks which one lies under the pointer.

#include <cstdint>

namespace zuda::windowing {

enum class WindowControlArea : std::uint8_t { Drag, Close, Max, Min };

}  // namespace zuda::windowing
