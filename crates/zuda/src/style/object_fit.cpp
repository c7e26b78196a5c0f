/*
 * Computes where an image lands inside given bounds for each fit mode. The modes that keep
 * proportions compare the width-to-height ratios of image and bounds to choose which side fills
 * the bounds, then centre the result.
 */
#include "zuda/style/object_fit.h"

namespace zuda::style {
namespace {

using geometry::Bounds;
using geometry::Pixels;
using geometry::Size;

// A size larger than the bounds gives a negative offset, so the overflow is shared equally by both
// sides.
Bounds<Pixels> centred(const Bounds<Pixels>& bounds, Size<Pixels> size) {
  return {{bounds.origin.x + (bounds.size.width - size.width) * 0.5f,
           bounds.origin.y + (bounds.size.height - size.height) * 0.5f},
          size};
}

}  // namespace

Bounds<Pixels> get_bounds(ObjectFit fit, const Bounds<Pixels>& bounds, Size<geometry::DevicePixels> image_size) {
  const float image_width = static_cast<float>(image_size.width.value);
  const float image_height = static_cast<float>(image_size.height.value);
  // One image pixel counts as one layout pixel here.
  const Size<Pixels> image{Pixels(image_width), Pixels(image_height)};
  const float bounds_width = bounds.size.width.value;
  const float bounds_height = bounds.size.height.value;
  const float image_ratio = image_width / image_height;
  const float bounds_ratio = bounds_width / bounds_height;

  // The whole image inside the bounds: full height when the bounds are the wider shape.
  const auto contain = [&] {
    if (bounds_ratio > image_ratio) {
      return centred(bounds, {Pixels(image_width * bounds_height / image_height), Pixels(bounds_height)});
    }
    return centred(bounds, {Pixels(bounds_width), Pixels(image_height * bounds_width / image_width)});
  };

  switch (fit) {
    case ObjectFit::Fill:
      return bounds;
    case ObjectFit::Contain:
      return contain();
    case ObjectFit::Cover:
      // The reverse of contain(): the other side fills the bounds. A 100 × 100 image in 200 × 100
      // bounds becomes 200 × 200 and starts 50 above them, where contain() gives 100 × 100, 50 in
      // from the left.
      if (bounds_ratio > image_ratio) {
        return centred(bounds, {Pixels(bounds_width), Pixels(image_height * bounds_width / image_width)});
      }
      return centred(bounds, {Pixels(image_width * bounds_height / image_height), Pixels(bounds_height)});
    case ObjectFit::ScaleDown:
      // Shrinks an image that is too large on either side but does not enlarge a small one.
      if (image_width > bounds_width || image_height > bounds_height) return contain();
      return centred(bounds, image);
    case ObjectFit::None:
      // Keeps the top left corner of the bounds instead of centring.
      return {bounds.origin, image};
  }
  return bounds;
}

}  // namespace zuda::style
