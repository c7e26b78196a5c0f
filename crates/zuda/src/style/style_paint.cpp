// Painting a Style: the element box around its content.

#include <algorithm>
#include <variant>

#include "zuda/style/style.h"
#include "zuda/window/paint_context.h"

namespace zuda::style {
namespace {

using geometry::Bounds;
using geometry::Corners;
using geometry::Edges;
using geometry::Pixels;

constexpr color::Hsla kTransparentBlack{0.0f, 0.0f, 0.0f, 0.0f};
constexpr color::Hsla kTransparentWhite{0.0f, 0.0f, 1.0f, 0.0f};

}  // namespace

// Paints the fill, then the shadows, and returns the radii it used. The border and outline methods
// do no clamping of their own, so the caller can hand them these radii to keep the corners in
// step.
Corners<Pixels> Style::paint_background(const Bounds<Pixels>& bounds, window::PaintContext& paint) const {
  const Pixels half = std::min(bounds.size.width, bounds.size.height).half();
  const Corners<Pixels> requested = corner_radii.to_pixels(paint.rem_size());
  // No corner may exceed half the shorter side: in a box of 100 by 20, a radius of 16 becomes 10.
  const auto clamp = [half](Pixels radius) { return std::min(radius, half); };
  const Corners<Pixels> radii{clamp(requested.top_left), clamp(requested.top_right), clamp(requested.bottom_right),
                              clamp(requested.bottom_left)};

  if (background) {
    window::QuadParams quad{.bounds = bounds, .corner_radii = radii, .border_style = border_style};
    const bool painted = std::visit(
        [&](const auto& kind) {
          using Kind = std::decay_t<decltype(kind)>;
          if constexpr (std::is_same_v<Kind, color::Hsla>) {
            // A fully transparent colour skips the quad, though the shadows below are still
            // painted.
            if (kind.is_transparent()) return false;
            quad.border_color = kTransparentBlack;
          } else if constexpr (std::is_same_v<Kind, SlashPattern>) {
            // A slash pattern is always painted with a solid border style, overriding the style's
            // own.
            quad.border_color = kTransparentWhite;
            quad.border_style = BorderStyle::Solid;
          } else {
            quad.border_color = kTransparentWhite;
          }
          quad.background = scene::Fill::from(kind);
          return true;
        },
        background->kind());
    if (painted) paint.paint_quad(quad);
  }
  paint.paint_shadows(bounds, radii, box_shadow);
  return radii;
}

// The corner_radii parameter hides the member of the same name; the values used here are pixels
// already resolved by the caller.
void Style::paint_border(const Bounds<Pixels>& bounds, const Corners<Pixels>& corner_radii,
                         window::PaintContext& paint) const {
  if (!border_color || border_color->is_transparent()) return;
  const Edges<Pixels> widths = border_widths.to_pixels(paint.rem_size());
  if (widths.top.is_zero() && widths.right.is_zero() && widths.bottom.is_zero() && widths.left.is_zero()) return;

  const Pixels widest = std::max({widths.top, widths.right, widths.bottom, widths.left});
  const Pixels roundest = std::max({corner_radii.top_left, corner_radii.top_right, corner_radii.bottom_right,
                                    corner_radii.bottom_left});
  // The top and bottom strips must be deep enough to hold the whole rounded corners, not just the
  // border's thickness.
  const Pixels band = std::max(widest, roundest);

  // The border's own colour with alpha zero, so the quad adds no visible fill inside the border.
  color::Hsla fill = *border_color;
  fill.a = 0.0f;
  const window::QuadParams quad{.bounds = bounds,
                                .corner_radii = corner_radii,
                                .background = scene::Fill::from(fill),
                                .border_widths = widths,
                                .border_color = *border_color,
                                .border_style = border_style};

  const Pixels left = bounds.origin.x;
  const Pixels top = bounds.origin.y;
  const Pixels width = bounds.size.width;
  const Pixels height = bounds.size.height;
  const Pixels middle = height - band - band;  // between the top and bottom bands
  // Four strips that cover the border and leave out the middle of the box. For a box of 100 by 60
  // with 2-pixel borders and radius 8, the band is 8: top and bottom strips are 100 by 8, the
  // sides 2 by 44. They do not overlap as long as the box is at least two bands high and twice the
  // widest edge wide, so a translucent border is not laid down twice.
  const Bounds<Pixels> bands[] = {
      {{left, top}, {width, band}},                                  // top
      {{left + width - widest, top + band}, {widest, middle}},       // right
      {{left, top + height - band}, {width, band}},                  // bottom
      {{left, top + band}, {widest, middle}},                        // left
  };
  // The same full quad is drawn each time, and the mask alone decides which part of it shows.
  for (const Bounds<Pixels>& mask : bands) {
    paint.with_content_mask(hitbox::ContentMask{mask}, [&] { paint.paint_quad(quad); });
  }
}

// Draws one quad around the bounds exactly as given; outline_offset is not applied here.
void Style::paint_outline(const Bounds<Pixels>& bounds, const Corners<Pixels>& corner_radii,
                          window::PaintContext& paint) const {
  if (!outline_color || outline_color->is_transparent()) return;
  // An unset width counts as zero, so a colour alone draws no outline.
  const Pixels width = outline_width.value_or(geometry::AbsoluteLength(geometry::px_0())).to_pixels(paint.rem_size());
  if (width.is_zero()) return;
  paint.paint_quad(window::QuadParams{.bounds = bounds,
                                      .corner_radii = corner_radii,
                                      .background = scene::Fill::from(kTransparentBlack),
                                      .border_widths = {width, width, width, width},
                                      .border_color = *outline_color,
                                      .border_style = border_style});
}

}  // namespace zuda::style
