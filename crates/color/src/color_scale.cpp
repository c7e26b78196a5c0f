/*
 * Parses palette text into RGBA and stores it as Hsla, text i becoming step i + 1, and ends the
 * program on bad text or a bad step.
 */
#include "color/color_scale.h"

#include <string>

#include "xlog/fatal.h"

namespace color {

void ColorScale::step_out_of_range(std::size_t n) {
  xlog::fatal("a colour scale has steps 1 to 12, not " + std::to_string(n));
}

ColorScale color_scale_from_static(const std::array<std::string_view, 12>& texts) {
  ColorScale scale;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const auto rgba = Rgba::try_from(texts[i]);
    if (!rgba) xlog::fatal("color should be valid: " + rgba.error().message());
    scale.steps[i] = Hsla::from(*rgba);
  }
  return scale;
}

}  // namespace color
