#pragma once

// A lucide_icons::Icon stands where an element is expected: it becomes the
// framework's icon element around an SVG element of the icon's path, in the
// SVG element's default style (an icon given no size takes the font size).
// The set has names but no files: drawing one logs the missing asset and
// shows nothing.

#include "lucide_icons/icon.h"
#include "zuda/components/svg.h"
#include "zuda/element/into_element.h"

template <>
struct zuda::element::IntoElementFor<lucide_icons::Icon> {
  static zuda::components::Icon into_element(lucide_icons::Icon&& icon);
};
