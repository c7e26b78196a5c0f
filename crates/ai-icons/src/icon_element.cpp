/*
 * Lets an Icon be used as a child of an element, by drawing its asset path as an Svg inside zuda's
 * Icon component.
 */
#include "ai_icons/icon_element.h"

#include "xstd/shared_string.h"

namespace ai_icons {

zuda::components::Svg into_svg(Icon icon) { return zuda::components::svg().path(xstd::SharedString(path(icon))); }

}  // namespace ai_icons

namespace zuda::element {

zuda::components::Icon IntoElementFor<ai_icons::Icon>::into_element(ai_icons::Icon&& icon) {
  return zuda::components::Icon(ai_icons::into_svg(icon));
}

}  // namespace zuda::element
