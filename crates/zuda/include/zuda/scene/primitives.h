#pragma once

// The records the window's paint operations hand to the scene (scene.h):
// shadows, quads, underlines and the two kinds of sprite. They are also the
// renderer's GPU instance records: a run of one kind is copied from the
// scene's list into the instance buffer as it is and read by the shaders
// under the same names, so field order, widths and padding are binding, and
// every record is a trivially copyable value without pointers.
//
// Geometry is in scaled pixels (logical pixels times the window's scale
// factor), in window coordinates. `order` is 0 until the scene assigns the
// draw order; `content_mask` clips the record when it is drawn.

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "color/hsla.h"
#include "geometry/bounds.h"
#include "geometry/corners.h"
#include "geometry/edges.h"
#include "geometry/scaled_pixels.h"
#include "zuda/scene/atlas_tile.h"
#include "zuda/scene/fill.h"
#include "zuda/scene/transformation.h"

namespace zuda::scene {

using ScaledBounds = geometry::Bounds<geometry::ScaledPixels>;
using ScaledCorners = geometry::Corners<geometry::ScaledPixels>;
using ScaledEdges = geometry::Edges<geometry::ScaledPixels>;

// The clip rectangle of a primitive: the window's content mask in scaled pixels.
struct ContentMask {
  ScaledBounds bounds;

  friend constexpr bool operator==(const ContentMask&, const ContentMask&) = default;
};

// The part of `bounds` inside `mask`, compared by the IEEE total order; empty
// or disjoint inputs give a width or height of 0 or less. What the scene keeps
// of a primitive, and the area a path is drawn in.
ScaledBounds clip(const ScaledBounds& bounds, const ScaledBounds& mask);

// A blurred box shadow, outside the element or (inset) inside it.
struct Shadow {
  std::uint32_t order = 0;
  std::uint32_t inset = 0;  // 1 inside the element, 0 outside
  geometry::ScaledPixels blur_radius;
  ScaledBounds element_bounds;
  ScaledCorners element_corner_radii;
  ScaledBounds bounds;  // the shadow's own rectangle
  ScaledCorners corner_radii;
  ContentMask content_mask;
  color::Hsla color;

  friend constexpr bool operator==(const Shadow&, const Shadow&) = default;
};

// A box with a fill, rounded corners and a border.
struct Quad {
  std::uint32_t order = 0;
  std::uint32_t border_style = 0;  // the style's border-style code
  ScaledBounds bounds;
  ContentMask content_mask;
  Fill fill;
  color::Hsla border_color;
  ScaledCorners corner_radii;
  ScaledEdges border_widths;

  friend constexpr bool operator==(const Quad&, const Quad&) = default;
};

// An underline or a strikethrough, straight or wavy.
struct Underline {
  std::uint32_t order = 0;
  std::uint32_t pad = 0;  // reserved
  ScaledBounds bounds;
  ContentMask content_mask;
  color::Hsla color;
  geometry::ScaledPixels thickness;
  std::uint32_t wavy = 0;  // 1 wavy, 0 straight

  friend constexpr bool operator==(const Underline&, const Underline&) = default;
};

// An alpha mask from the atlas (a glyph or an SVG icon), tinted with `color`.
struct MonochromeSprite {
  std::uint32_t order = 0;
  std::uint32_t pad = 0;  // reserved; 0
  ScaledBounds bounds;
  ContentMask content_mask;
  color::Hsla color;
  AtlasTile tile;
  Transformation transformation;

  friend constexpr bool operator==(const MonochromeSprite&, const MonochromeSprite&) = default;
};

// A colour bitmap from the atlas (an image or an emoji).
struct PolychromeSprite {
  std::uint32_t order = 0;
  std::uint32_t pad = 0;  // reserved
  bool grayscale = false;  // draw the image in grey
  std::array<std::uint8_t, 3> grayscale_pad{};
  float opacity = 1.0f;
  ScaledBounds bounds;
  ContentMask content_mask;
  ScaledCorners corner_radii;
  AtlasTile tile;

  friend constexpr bool operator==(const PolychromeSprite&, const PolychromeSprite&) = default;
};

template <typename Record>
concept InstanceRecord = std::is_trivially_copyable_v<Record> && std::is_standard_layout_v<Record>;

static_assert(InstanceRecord<Shadow> && InstanceRecord<Quad> && InstanceRecord<Underline> &&
              InstanceRecord<MonochromeSprite> && InstanceRecord<PolychromeSprite>);
static_assert(sizeof(ContentMask) == 16 && sizeof(ScaledCorners) == 16 && sizeof(ScaledEdges) == 16 &&
              sizeof(color::Hsla) == 16);

static_assert(sizeof(Shadow) == 108);
static_assert(offsetof(Shadow, inset) == 4 && offsetof(Shadow, blur_radius) == 8 &&
              offsetof(Shadow, element_bounds) == 12 && offsetof(Shadow, element_corner_radii) == 28 &&
              offsetof(Shadow, bounds) == 44 && offsetof(Shadow, corner_radii) == 60 &&
              offsetof(Shadow, content_mask) == 76 && offsetof(Shadow, color) == 92);

static_assert(sizeof(Quad) == 228);
static_assert(offsetof(Quad, border_style) == 4 && offsetof(Quad, bounds) == 8 && offsetof(Quad, content_mask) == 24 &&
              offsetof(Quad, fill) == 40 && offsetof(Quad, border_color) == 180 &&
              offsetof(Quad, corner_radii) == 196 && offsetof(Quad, border_widths) == 212);

static_assert(sizeof(Underline) == 64);
static_assert(offsetof(Underline, bounds) == 8 && offsetof(Underline, content_mask) == 24 &&
              offsetof(Underline, color) == 40 && offsetof(Underline, thickness) == 56 &&
              offsetof(Underline, wavy) == 60);

static_assert(sizeof(MonochromeSprite) == 112);
static_assert(offsetof(MonochromeSprite, bounds) == 8 && offsetof(MonochromeSprite, content_mask) == 24 &&
              offsetof(MonochromeSprite, color) == 40 && offsetof(MonochromeSprite, tile) == 56 &&
              offsetof(MonochromeSprite, transformation) == 88);

static_assert(sizeof(PolychromeSprite) == 96);
static_assert(offsetof(PolychromeSprite, grayscale) == 8 && offsetof(PolychromeSprite, opacity) == 12 &&
              offsetof(PolychromeSprite, bounds) == 16 && offsetof(PolychromeSprite, content_mask) == 32 &&
              offsetof(PolychromeSprite, corner_radii) == 48 && offsetof(PolychromeSprite, tile) == 64);

}  // namespace zuda::scene
