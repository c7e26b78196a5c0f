#pragma once

// ImageStyle: the image options of an image element: what to show while the
// image loads and when it fails (both none by default), how the image fits
// its bounds (Contain by default) and whether it is drawn in grey.

#include <functional>

#include <fmt/core.h>

#include "zuda/element/any_element.h"
#include "zuda/style/object_fit.h"
#include "zuda/util/debug_formatter.h"

namespace zuda::components {

struct ImageStyle {
  std::function<element::AnyElement()> loading;
  std::function<element::AnyElement()> fallback;
  style::ObjectFit object_fit = style::ObjectFit::Contain;
  bool grayscale = false;

  // The builders of image elements return their style from here.
  ImageStyle& image_style() { return *this; }
};

}  // namespace zuda::components

template <>
struct fmt::formatter<zuda::components::ImageStyle> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const zuda::components::ImageStyle& style, fmt::format_context& ctx) const;
};
