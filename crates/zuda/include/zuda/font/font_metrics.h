#pragma once

// FontMetrics: the measurements of a loaded font, filled by the platform
// text system, all in font design units (divide by units_per_em and multiply
// by the font size for pixels).

#include <cstdint>

#include "geometry/bounds.h"

namespace zuda::font {

struct FontMetrics {
  std::uint32_t units_per_em = 0;
  float ascent = 0.0f;   // above the baseline, positive
  float descent = 0.0f;  // below the baseline, negative
  float line_gap = 0.0f;
  float underline_position = 0.0f;
  float underline_thickness = 0.0f;
  float cap_height = 0.0f;
  float x_height = 0.0f;
  // The union of every glyph's box: origin at the minimum corner, size the
  // maximum minus the minimum.
  geometry::Bounds<float> bounding_box;

  friend constexpr bool operator==(const FontMetrics&, const FontMetrics&) = default;
};

}  // namespace zuda::font
