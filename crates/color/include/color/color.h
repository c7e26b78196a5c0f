#pragma once

// Helpers that tie colours to the rest of the interface.

#include <algorithm>

namespace color {

// The fade factor (Hsla::fade) that multiplies a colour's alpha by `opacity`:
// the opacity clamped to 0..1, minus 1.
constexpr float fade_factor_from_opacity(float opacity) { return std::clamp(opacity, 0.0f, 1.0f) - 1.0f; }

}  // namespace color
