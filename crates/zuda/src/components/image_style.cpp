/*
 * Formats an image style for debug output.
 */
#include "zuda/components/image_style.h"

#include <fmt/format.h>

namespace {

std::string_view object_fit_name(zuda::style::ObjectFit fit) {
  switch (fit) {
    case zuda::style::ObjectFit::Fill: return "Fill";
    case zuda::style::ObjectFit::Contain: return "Contain";
    case zuda::style::ObjectFit::Cover: return "Cover";
    case zuda::style::ObjectFit::ScaleDown: return "ScaleDown";
    case zuda::style::ObjectFit::None: return "None";
  }
  // Reached only by a value outside the enumerators; without a default case the compiler can warn
  // about a new one.
  return "Contain";
}

}  // namespace

fmt::format_context::iterator fmt::formatter<zuda::components::ImageStyle>::format(const zuda::components::ImageStyle& style,
                                                                              fmt::format_context& ctx) const {
  // Doubled braces print as single ones, and the two dots stand for fields left out.
  return fmt::format_to(ctx.out(), "ImageStyle {{ grayscale: {}, object_fit: {}, .. }}", style.grayscale,
                        object_fit_name(style.object_fit));
}
