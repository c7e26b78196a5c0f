#pragma once

// What the dialog's and the drawer's looks share: the spacing scale as the
// lengths the behaviour-only geometry takes, and the steps of their text.

#include <array>
#include <cstddef>

#include "geometry/absolute_length.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/style/style.h"

namespace radix_themes::components::panel {

// The theme's spacing (by its scaling flag) as absolute lengths.
std::array<geometry::AbsoluteLength, 9> space_lengths(const xtheme::Theme& theme);

// A bottom margin of space step `step` (counted from 1).
zuda::style::StyleRefinement margin_bottom(zuda::style::StyleRefinement style, const xtheme::Theme& theme,
                                           std::size_t step);

// Font size and line height of step `step` (counted from 1) and gray 12.
zuda::style::StyleRefinement panel_text(zuda::style::StyleRefinement style, const xtheme::Theme& theme,
                                        std::size_t step);

// The solid panel colour and all layers of shadow level `level`, replacing
// any shadows.
zuda::style::StyleRefinement panel_colours(zuda::style::StyleRefinement style, const xtheme::Theme& theme,
                                           std::size_t level);

}  // namespace radix_themes::components::panel
