#pragma once

// The bytes of IBM Plex Mono Regular, built into the framework.

#include <cstdint>
#include <span>

namespace zuda::text_system {

std::span<const std::uint8_t> embedded_mono_font();

}  // namespace zuda::text_system
