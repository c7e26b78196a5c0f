#pragma once

// A tabler_icons::Icon stands where an element is expected: it becomes the
// framework's icon element around an SVG element of the icon's path, in the
// SVG element's default style (an icon given no size takes the font size).

#include "tabler_icons/icon.h"
#include "zuda/components/svg.h"
#include "zuda/element/into_element.h"

namespace tabler_icons {

// The icon's SVG element, not yet wrapped, to style as an Svg before placing.
zuda::components::Svg into_svg(Icon icon);

}  // namespace tabler_icons

template <>
struct zuda::element::IntoElementFor<tabler_icons::Icon> {
  static zuda::components::Icon into_element(tabler_icons::Icon&& icon);
};
