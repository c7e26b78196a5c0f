#pragma once

// Forward declarations of the application kit's types, for headers that
// only name them.

#include <cstdint>

namespace lomira_ui::xtheme {

enum class ThemeVariant : std::uint8_t;  // which skin the kit's components render with
class Theme;                              // the kit theme: both design systems' themes and the skin choice

}  // namespace lomira_ui::xtheme
