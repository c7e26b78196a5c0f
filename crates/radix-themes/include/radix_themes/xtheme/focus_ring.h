#pragma once

// The outlines skins draw around a focused component: 2 px in alpha step 8
// of the component's colour record, laid 1 px into the box; and, for a
// focused but disabled component, 2 px in the theme's gray, wherever the
// outline already sits.

#include <optional>

#include "radix_themes/Forward.h"
#include "zuda/Forward.h"

namespace radix_themes::xtheme {

// The focus ring of a component with this colour and variant (the record
// render_color gives); the other fields of the refinement stay.
zuda::style::StyleRefinement refine_focused_polychromy(zuda::style::StyleRefinement refinement,
                                                       std::optional<AccentColor> color, ColorVariant variant,
                                                       const Theme& theme);

// The ring of a focused disabled component: width and colour only; an
// outline offset already set stays.
zuda::style::StyleRefinement render_disabled_focused_polychromy(zuda::style::StyleRefinement refinement,
                                                                const Theme& theme);

}  // namespace radix_themes::xtheme
