/*
 * Turns an icon into an SVG element that loads by the icon's asset path, then wraps that element
 * for use as a child.
 */
#include "tabler_icons/icon_element.h"

#include "xstd/shared_string.h"

namespace tabler_icons {

zuda::components::Svg into_svg(Icon icon) { return zuda::components::svg().path(xstd::SharedString(path(icon))); }

}  // namespace tabler_icons

namespace zuda::element {

zuda::components::Icon IntoElementFor<tabler_icons::Icon>::into_element(tabler_icons::Icon&& icon) {
  return zuda::components::Icon(tabler_icons::into_svg(icon));
}

}  // namespace zuda::element
