#pragma once

// The utility classes of embedded HTML: a class attribute such as
// "flex items-center gap-2 rounded-lg w-[200px]" turned into a style for an
// "img", "div" or "embed" element, and into an image's fit.
//
// Each pattern is searched over the whole attribute text, not class by
// class, and none but the fit's is bounded by word boundaries: "gap-2" also
// gives a padding through "p-2", "inline-flex" gives display flex. Within one
// pattern, a later match overwrites what an earlier one wrote ("p-1 p-3":
// 0.75 rem); a match whose value is outside the table sets nothing ("p-10").
//
//   position   "relative" / "absolute"
//   display    "flex" / "grid" / "block"
//   rounded-   sm md lg xl: every corner radius 0.25 / 0.375 / 0.5 / 0.75 rem
//   items-     center start end baseline: align items
//   gap-       1 to 4: the gap on both axes, 0.25 rem a step
//   p-         1 to 4: the padding on every edge, 0.25 rem a step
//   border-    1 to 3: every border width, that many pixels
//   w-[…] h-[…] min-w-[…] min-h-[…] max-w-[…] max-h-[…]: sizes, in px, rem
//              or % of the parent ("w-[200px]", "max-w-[50%]")
//
// The image fit is the first "object-contain", "-cover", "-fill", "-none" or
// "-scale-down" that starts and ends at a word boundary ("my-object-cover"
// counts, "myobject-cover" does not).
//
// The patterns are compiled once per process and may be used from any thread.

#include <optional>

#include "xstd/shared_string.h"
#include "zuda/components/image_style.h"
#include "zuda/style/style.h"

namespace headless::rich_text {

// The empty refinement without a class.
zuda::style::StyleRefinement style_from_class(const std::optional<xstd::SharedString>& class_attribute);
// The default image style without a class or a fit class.
zuda::components::ImageStyle image_style_from_class(const std::optional<xstd::SharedString>& class_attribute);

}  // namespace headless::rich_text
