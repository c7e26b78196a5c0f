/*
 * Builds the six shadow steps of a theme, one set for light mode and one for dark. Each step is a
 * stack of layers whose colours are alpha steps of the theme's gray or of black, so the shadows
 * follow the chosen gray. ThemePolychromy::shadow picks the set by mode and passes itself in.
 */
#include "radix_themes/xtheme/shadow.h"

#include "geometry/pixels.h"
#include "radix_themes/xtheme/theme_polychromy.h"

namespace radix_themes::xtheme {
namespace {

using zuda::style::BoxShadow;
using zuda::style::BoxShadows;

// One layer: vertical offset, blur and spread in pixels (no layer moves
// sideways).
BoxShadow outer(float y, float blur, float spread, color::Hsla color) {
  return {.blur_radius = geometry::px(blur),
          .color = color,
          .inset = false,
          .offset = {geometry::px(0.0f), geometry::px(y)},
          .spread_radius = geometry::px(spread)};
}

// Shares the layer layout with outer and differs only in the flag, so a change to how layers are
// built reaches both kinds.
BoxShadow inset(float y, float blur, float spread, color::Hsla color) {
  BoxShadow layer = outer(y, blur, spread, color);
  layer.inset = true;
  return layer;
}

// Alpha steps of the theme's gray and of the black overlay.
struct Overlays {
  // Held by reference, so an Overlays must not outlive the polychromy it was made from; both users
  // keep it as a local.
  const ThemePolychromy& polychromy;
  color::Hsla gray(int step) const { return polychromy.muted_color().alpha_scale.step(step); }
  color::Hsla black(int step) const { return polychromy.black_alpha().step(step); }
};

}  // namespace

xsystem::xtheme::SixScale<BoxShadows> light_shadow(const ThemePolychromy& polychromy) {
  const Overlays a{polychromy};
  // Step 1 is drawn inside the box and looks sunken; steps 2 to 6 fall outside it. Layers with no
  // offset or blur and a spread of 1 form a one-pixel ring. A negative spread narrows the shadow:
  // at -16 a box 100 pixels wide casts one 68 pixels wide before blurring, which keeps it mostly
  // below the box.
  return {{
      BoxShadows{inset(0, 0, 1, a.gray(5)), inset(1.5f, 2, 0, a.gray(2)), inset(1.5f, 2, 0, a.black(2))},
      BoxShadows{outer(0, 0, 1, a.gray(3)), outer(0, 0, 0.5f, a.black(1)), outer(1, 1, 0, a.gray(2)),
                 outer(2, 1, -1, a.black(1)), outer(1, 3, 0, a.black(1))},
      BoxShadows{outer(0, 0, 1, a.gray(3)), outer(2, 3, -2, a.gray(3)), outer(3, 12, -4, a.black(2)),
                 outer(4, 16, -8, a.black(2))},
      BoxShadows{outer(0, 0, 1, a.gray(3)), outer(8, 40, 0, a.black(1)), outer(12, 32, -16, a.gray(3))},
      BoxShadows{outer(0, 0, 1, a.gray(3)), outer(12, 60, 0, a.black(3)), outer(12, 32, -16, a.gray(5))},
      BoxShadows{outer(0, 0, 1, a.gray(3)), outer(12, 60, 0, a.black(3)), outer(16, 64, 0, a.gray(2)),
                 outer(16, 36, -20, a.gray(7))},
  }};
}

xsystem::xtheme::SixScale<BoxShadows> dark_shadow(const ThemePolychromy& polychromy) {
  const Overlays a{polychromy};
  // Steps 2 to 6 repeat the offsets, blurs and spreads of the light set, so a change of geometry
  // belongs in both. The ring moves from gray 3 to gray 6, and the layers under it are all black.
  // Step 1 has one more inset ring than its light counterpart.
  return {{
      BoxShadows{inset(0, 0, 1, a.gray(3)), inset(1.5f, 2, 0, a.gray(3)), inset(1.5f, 2, 0, a.black(5)),
                 inset(0, 0, 1, a.gray(4))},
      BoxShadows{outer(0, 0, 1, a.gray(6)), outer(0, 0, 0.5f, a.black(3)), outer(1, 1, 0, a.black(6)),
                 outer(2, 1, -1, a.black(6)), outer(1, 3, 0, a.black(5))},
      BoxShadows{outer(0, 0, 1, a.gray(6)), outer(2, 3, -2, a.black(3)), outer(3, 12, -4, a.black(6)),
                 outer(4, 16, -8, a.black(7))},
      BoxShadows{outer(0, 0, 1, a.gray(6)), outer(8, 40, 0, a.black(3)), outer(12, 32, -16, a.black(5))},
      BoxShadows{outer(0, 0, 1, a.gray(6)), outer(12, 60, 0, a.black(5)), outer(12, 32, -16, a.black(7))},
      BoxShadows{outer(0, 0, 1, a.gray(6)), outer(12, 60, 0, a.black(4)), outer(16, 64, 0, a.black(6)),
                 outer(16, 36, -20, a.black(11))},
  }};
}

}  // namespace radix_themes::xtheme
