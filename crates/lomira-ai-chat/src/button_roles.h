#pragma once

// The colour roles (`color_variant`) the application gives the kit's
// buttons: the theme's accent, and its ruby for destructive actions.

#include <cstdint>

namespace lomira_ai_chat {

inline constexpr std::uint8_t kAccent = 0;
inline constexpr std::uint8_t kDanger = 4;

}  // namespace lomira_ai_chat
