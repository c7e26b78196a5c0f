#pragma once

// The window edge a drawer sits on.

#include <cstdint>

#include <fmt/core.h>

#include "zuda/util/debug_formatter.h"

namespace headless::drawer {

enum class DrawerPlacement : std::uint8_t { Top = 0, Bottom = 1, Left = 2, Right = 3 };

}  // namespace headless::drawer

// The variant's name.
template <>
struct fmt::formatter<headless::drawer::DrawerPlacement> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(headless::drawer::DrawerPlacement placement, fmt::format_context& ctx) const;
};
