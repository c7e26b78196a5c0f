#pragma once

#include <cstdint>

namespace zuda::windowing {

// The platform's appearance of a window.
enum class WindowAppearance : std::uint8_t { Light, VibrantLight, Dark, VibrantDark };

}  // namespace zuda::windowing
