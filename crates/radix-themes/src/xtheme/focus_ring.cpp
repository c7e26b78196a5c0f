/*
 * Sets the outline that marks keyboard or pointer focus, in the given colour for an enabled
 * control and in the theme's gray for a disabled one. Both write only outline fields and leave the
 * rest of the refinement alone.
 */
#include "radix_themes/xtheme/focus_ring.h"

#include "geometry/pixels.h"
#include "radix_themes/xtheme/theme.h"
#include "radix_themes/xtheme/xrender_color.h"
#include "zuda/style/style.h"

namespace radix_themes::xtheme {

zuda::style::StyleRefinement refine_focused_polychromy(zuda::style::StyleRefinement refinement,
                                                       std::optional<AccentColor> color, ColorVariant variant,
                                                       const Theme& theme) {
  refinement.outline_width = geometry::px(2.0f);
  refinement.outline_color = render_color(color, variant, theme.theme_polychromy()).alpha_scale.step(8);
  // The negative offset pulls the two-pixel outline inward, so it straddles the edge, one pixel
  // inside and one outside.
  refinement.outline_offset = geometry::px(-1.0f);
  return refinement;
}

zuda::style::StyleRefinement render_disabled_focused_polychromy(zuda::style::StyleRefinement refinement,
                                                                const Theme& theme) {
  refinement.outline_width = geometry::px(2.0f);
  refinement.outline_color = theme.theme_polychromy().muted_color().alpha_scale.step(8);
  return refinement;
}

}  // namespace radix_themes::xtheme
