#pragma once

#include <cstdint>

namespace zuda::style {

// The numbers are the border-style codes of the scene's quads.
enum class BorderStyle : std::uint8_t { Solid, Dashed };

}  // namespace zuda::style
