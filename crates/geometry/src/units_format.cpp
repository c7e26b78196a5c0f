// Display and debug forms of the units and length kinds. Numbers are the
// shortest text that reads back as the same 32-bit value, without exponent.

#include <string>

#include "geometry/absolute_length.h"
#include "geometry/definite_length.h"
#include "geometry/detail/float.h"
#include "geometry/device_pixels.h"
#include "geometry/length.h"
#include "geometry/pixels.h"
#include "geometry/rems.h"
#include "xstd/number_text.h"

namespace geometry {
namespace {

using detail::FormatIterator;

// The unit is appended exactly as passed, so a caller that wants a space before it must include
// the space. A NaN still gets its unit and comes out as "NaNpx".
FormatIterator write_number(FormatIterator out, float number, std::string_view unit) {
  std::string text = xstd::format_float(number, xstd::FloatStyle::Display);
  text += unit;
  return detail::write(out, text);
}

// The one text of every length kind: "12px", "1.5rem", "50%", "auto".
FormatIterator write_length(FormatIterator out, LengthKind kind, float number) {
  // There is no default case: a kind outside the four falls through to the final return and leaves
  // the output untouched.
  switch (kind) {
    case LengthKind::Pixels:
      return write_number(out, number, "px");
    case LengthKind::Rems:
      return write_number(out, number, "rem");
    // For example 1.618034 becomes 161.8034 and prints "161%". A fraction of -0.009 becomes -0.9
    // and prints "0%" without a minus sign, because the integer has no negative zero.
    case LengthKind::Fraction:
      // A whole percentage, truncated toward zero and saturated (NaN gives 0%).
      return fmt::format_to(out, "{}%", detail::saturating_i32(number * 100.0f));
    case LengthKind::Auto:
      return detail::write(out, "auto");
  }
  return out;
}

}  // namespace
}  // namespace geometry

fmt::format_context::iterator fmt::formatter<geometry::Pixels>::format(geometry::Pixels pixels,
                                                                        fmt::format_context& ctx) const {
  // The space is the whole difference between the two forms: 12 gives "12px" for display and "12
  // px" for debug.
  return geometry::write_number(ctx.out(), pixels.value, debug ? " px" : "px");
}

fmt::format_context::iterator fmt::formatter<geometry::Rems>::format(geometry::Rems rems,
                                                                      fmt::format_context& ctx) const {
  // No debug flag is consulted here, so display and debug text are the same.
  return geometry::write_number(ctx.out(), rems.value, "rem");
}

fmt::format_context::iterator fmt::formatter<geometry::DevicePixels>::format(geometry::DevicePixels pixels,
                                                                              fmt::format_context& ctx) const {
  // The suffix keeps device pixels distinguishable from Pixels in printed output.
  return fmt::format_to(ctx.out(), "{} px (device)", pixels.value);
}

fmt::format_context::iterator fmt::formatter<geometry::AbsoluteLength>::format(const geometry::AbsoluteLength& length,
                                                                                fmt::format_context& ctx) const {
  // This goes through write_length and not through the Pixels formatter, so a pixel length reads
  // "12px" even in debug form, where a bare Pixels reads "12 px".
  return geometry::write_length(ctx.out(), length.kind(), length.number());
}

fmt::format_context::iterator fmt::formatter<geometry::DefiniteLength>::format(const geometry::DefiniteLength& length,
                                                                                fmt::format_context& ctx) const {
  return geometry::write_length(ctx.out(), length.kind(), length.number());
}

fmt::format_context::iterator fmt::formatter<geometry::Length>::format(const geometry::Length& length,
                                                                        fmt::format_context& ctx) const {
  return geometry::write_length(ctx.out(), length.kind(), length.number());
}
