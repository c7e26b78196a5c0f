#pragma once

// Forward declarations of the quillet-style theme's types, for headers that
// only name them.

namespace quillet_ui::xtheme {

class ThemePolychromy;  // one palette of 71 named colour tokens
class Theme;            // the quillet-style theme record: both palettes, scales, density, mode

}  // namespace quillet_ui::xtheme
