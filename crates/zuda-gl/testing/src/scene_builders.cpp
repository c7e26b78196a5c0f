/*
 * Turns plain numbers into the records of a scene: rect and rgba make the bounds and colours that
 * solid_quad and glyph_sprite take.
 */
#include "zuda_gl/testing/scene_builders.h"

namespace zuda_gl::testing {

using geometry::ScaledPixels;

zuda::scene::ScaledBounds rect(float x, float y, float width, float height) {
  return {{ScaledPixels(x), ScaledPixels(y)}, {ScaledPixels(width), ScaledPixels(height)}};
}

color::Hsla rgba(float red, float green, float blue, float alpha) {
  // The records take Hsla, so colours written as red, green and blue are converted here.
  return color::Hsla::from(color::Rgba{red, green, blue, alpha});
}

zuda::scene::Quad solid_quad(const zuda::scene::ScaledBounds& bounds, color::Hsla color,
                             const zuda::scene::ContentMask& mask) {
  // Fields not set below keep their defaults; a test can change them on the returned value.
  zuda::scene::Quad quad;
  quad.bounds = bounds;
  quad.content_mask = mask;
  quad.fill = zuda::scene::Fill::from(color);
  return quad;
}

zuda::scene::MonochromeSprite glyph_sprite(const zuda::scene::ScaledBounds& bounds, color::Hsla color,
                                           const zuda::scene::AtlasTile& tile, const zuda::scene::ContentMask& mask) {
  zuda::scene::MonochromeSprite sprite;
  sprite.bounds = bounds;
  sprite.content_mask = mask;
  sprite.color = color;
  sprite.tile = tile;
  return sprite;
}

}  // namespace zuda_gl::testing
