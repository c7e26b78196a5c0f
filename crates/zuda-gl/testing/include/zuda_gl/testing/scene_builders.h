#pragma once

// Small builders for the scenes of pixel tests and benchmarks. Bounds are in
// scaled pixels; records get a content mask covering everything unless one
// is given.

#include <cstdint>

#include "color/hsla.h"
#include "zuda/scene/scene.h"

namespace zuda_gl::testing {

zuda::scene::ScaledBounds rect(float x, float y, float width, float height);

// A mask that clips nothing.
inline const zuda::scene::ContentMask kNoClip{rect(-1e6f, -1e6f, 2e6f, 2e6f)};

// An opaque or translucent colour from 8-bit-style components in 0 to 1.
color::Hsla rgba(float red, float green, float blue, float alpha = 1.0f);

zuda::scene::Quad solid_quad(const zuda::scene::ScaledBounds& bounds, color::Hsla color,
                             const zuda::scene::ContentMask& mask = kNoClip);

zuda::scene::MonochromeSprite glyph_sprite(const zuda::scene::ScaledBounds& bounds, color::Hsla color,
                                           const zuda::scene::AtlasTile& tile,
                                           const zuda::scene::ContentMask& mask = kNoClip);

}  // namespace zuda_gl::testing
