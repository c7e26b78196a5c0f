#pragma once

// ScrollbarStyle: the scrollbar look of one window. Each window starts with
// the default below; scrollbars read it when they paint.

#include "color/hsla.h"
#include "geometry/pixels.h"

namespace zuda::style {

struct ScrollbarStyle {
  color::Hsla track_color = color::transparent_white();
  color::Hsla track_border_color = color::transparent_white();
  color::Hsla thumb_color = color::hsla(0.0f, 0.0f, 64.0f, 0.5f);
  color::Hsla thumb_border_color = color::hsl(0.0f, 0.0f, 97.0f).fade(-0.7f);
  color::Hsla thumb_hover_color = color::hsla(0.0f, 0.0f, 64.0f, 0.5f);
  color::Hsla thumb_hover_border_color = color::hsl(0.0f, 0.0f, 97.0f).fade(-0.7f);
  geometry::Pixels thumb_min_length = geometry::px(80.0f);  // a thumb never gets shorter
  geometry::Pixels thumb_width = geometry::px(4.0f);
  geometry::Pixels thumb_hover_width = geometry::px(6.0f);
  geometry::Pixels track_width = geometry::px(18.0f);  // the hit area along the edge

  friend constexpr bool operator==(const ScrollbarStyle&, const ScrollbarStyle&) = default;
};

}  // namespace zuda::style
