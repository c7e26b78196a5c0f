/*
 * Turns a lucide icon into the framework's icon element by giving its path to an SVG element.
 */
#include "lucide_icons/icon_element.h"

#include "xstd/shared_string.h"

namespace zuda::element {

zuda::components::Icon IntoElementFor<lucide_icons::Icon>::into_element(lucide_icons::Icon&& icon) {
  return zuda::components::Icon(zuda::components::svg().path(xstd::SharedString(lucide_icons::path(icon))));
}

}  // namespace zuda::element
