/*
 * Lets a radix icon stand as an element: its path becomes an Svg, which the Icon component then
 * wraps.
 */
#include "radix_icons/icon_element.h"

#include "xstd/shared_string.h"

namespace radix_icons {

zuda::components::Svg into_svg(Icon icon) { return zuda::components::svg().path(xstd::SharedString(path(icon))); }

}  // namespace radix_icons

namespace zuda::element {

zuda::components::Icon IntoElementFor<radix_icons::Icon>::into_element(radix_icons::Icon&& icon) {
  return zuda::components::Icon(radix_icons::into_svg(icon));
}

}  // namespace zuda::element
