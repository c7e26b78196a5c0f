/*
 * Writes a corner's enumerator name as plain text, one literal per case, straight into the format
 * context's output; a value outside the four named cases adds nothing and hands back the iterator
 * as it stood.
 */
#include "geometry/corner.h"

fmt::format_context::iterator fmt::formatter<geometry::Corner>::format(geometry::Corner corner,
                                                                        fmt::format_context& ctx) const {
  using geometry::Corner;
  switch (corner) {
    case Corner::TopLeft:
      return geometry::detail::write(ctx.out(), "TopLeft");
    case Corner::TopRight:
      return geometry::detail::write(ctx.out(), "TopRight");
    case Corner::BottomLeft:
      return geometry::detail::write(ctx.out(), "BottomLeft");
    case Corner::BottomRight:
      return geometry::detail::write(ctx.out(), "BottomRight");
  }
  return ctx.out();
}
