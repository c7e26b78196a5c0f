// Sprites and paths as drawn on llvmpipe: tinted and transformed masks, grey,
// faded and rounded images, filled triangles and curves; and, for every kind
// of primitive, clipping at the content mask's edge and painting in order.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>

#include "gl_support.h"
#include "zuda_gl/testing/golden.h"

namespace zuda_gl {
namespace {

using namespace zuda::scene;
using geometry::ScaledPixels;
using testing::rect;
using testing::rgba;
using testing::solid_quad;
using zuda::platform::ImageRasterParams;
using zuda::platform::PlatformAtlas;

// A polychrome tile of one straight colour, given as red, green, blue, alpha.
AtlasTile solid_image(PlatformAtlas& atlas, std::size_t id, int width, int height, Pixel rgba_pixel) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < width * height; ++i) {
    // Polychrome tiles take their bytes as blue, green, red, alpha, so red and blue are swapped
    // here: {200, 50, 10, 255} is stored as 10, 50, 200, 255.
    bytes.insert(bytes.end(), {rgba_pixel[2], rgba_pixel[1], rgba_pixel[0], rgba_pixel[3]});
  }
  // The id is the only part of the key that varies, so different pictures in one atlas need
  // different ids.
  return insert(atlas, ImageRasterParams{id, 0}, width, height, std::move(bytes));
}

// Sets only bounds, mask and tile; greyscale, opacity and corner radii keep their defaults until a
// test overrides them. The tests here make the tile as large as the bounds, one texel to a pixel.
PolychromeSprite image_sprite(const ScaledBounds& bounds, const AtlasTile& tile) {
  PolychromeSprite sprite;
  sprite.bounds = bounds;
  sprite.content_mask = testing::kNoClip;
  sprite.tile = tile;
  return sprite;
}

// `s` and `t` are curve coordinates: a point is filled where s² is less than t. The defaults (0,
// 1) at all three corners hold that true across the whole triangle, so it is filled plainly.
// Corners (0, 0), (0.5, 0) and (1, 1) turn the triangle into a quadratic curve with its control
// point at the middle one.
PathVertex vertex(float x, float y, float s = 0, float t = 1) {
  return {{ScaledPixels(x), ScaledPixels(y)}, {s, t}};
}

// The bounds are not derived from the vertices, so the caller must pass a rectangle that holds the
// filled area. Every three vertices form one triangle.
Path path(const ScaledBounds& bounds, std::vector<PathVertex> vertices, const Fill& fill) {
  Path result;
  result.bounds = bounds;
  result.content_mask = testing::kNoClip;
  result.vertices = std::move(vertices);
  result.color = fill;
  return result;
}

// Two triangles covering `bounds`.
Path box_path(const ScaledBounds& bounds, const Fill& fill) {
  // The two triangles share the diagonal from the top right to the bottom left corner, and their
  // vertices keep the default curve coordinates, so both are filled whole.
  const float x0 = bounds.origin.x.value;
  const float y0 = bounds.origin.y.value;
  const float x1 = x0 + bounds.size.width.value;
  const float y1 = y0 + bounds.size.height.value;
  return path(bounds,
              {vertex(x0, y0), vertex(x1, y0), vertex(x0, y1), vertex(x1, y0), vertex(x1, y1), vertex(x0, y1)}, fill);
}

// The rotation by `radians` about `center`, in window coordinates.
Transformation rotation_about(float x, float y, float radians) {
  // The last step in the chain acts on a point first: the centre is moved to the origin, the point
  // turned, and the centre moved back. For a quarter turn about (4, 3), (2.5, 1.5) becomes (-1.5,
  // -1.5), then (1.5, -1.5), then (5.5, 1.5).
  return Transformation()
      .translate({ScaledPixels(x), ScaledPixels(y)})
      .rotate(radians)
      .translate({ScaledPixels(-x), ScaledPixels(-y)});
}

TEST(GlSpriteShading, AnAlphaMaskTintsItsColourByCoverage) {
  auto renderer = offscreen_renderer(16, 1);
  std::vector<std::uint8_t> ramp;
  // 17 × 15 is 255, so the sixteen steps run evenly from no coverage to full coverage.
  for (int x = 0; x < 16; ++x) ramp.push_back(std::uint8_t(17 * x));
  const AtlasTile tile = insert(*renderer->sprite_atlas(), glyph_key(1), 16, 1, ramp);
  renderer->draw(finished({testing::glyph_sprite(rect(0, 0, 16, 1), kRed, tile)}));
  const RgbaImage image = shown(*renderer);
  // Red blended over transparent black: red and alpha both the coverage.
  for (int x = 0; x < 16; ++x) {
    const std::uint8_t coverage = std::uint8_t(17 * x);
    EXPECT_TRUE(pixel_near(image, x, 0, {coverage, 0, 0, coverage}, 1));
  }
}

TEST(GlSpriteShading, TransformationsTurnMasksAndTheContentMaskStillClipsInTheWindow) {
  // A 4×4 mask: the top row and the pixel under its left end.
  std::vector<std::uint8_t> mask(16, 0);
  // Index 4 is the first pixel of the second row in a mask 4 wide. This hook shape has no
  // symmetry, so a mirrored result or a turn the wrong way gives a different picture.
  for (const int i : {0, 1, 2, 3, 4}) mask[std::size_t(i)] = 255;
  const float quarter_turn = std::numbers::pi_v<float> / 2;
  // The sprite sits at (2, 1) and is 4 px square, so its centre is (4, 3). The quarter turn
  // carries its top row to column 5 and the hook to (4, 1). In the clipped case only the hook is
  // left of x = 5; had the mask been applied before turning, pixels in column 5 would have
  // survived.
  const struct {
    const char* name;
    Transformation transformation;
    ContentMask clip;
    std::vector<std::string> expected;
  } cases[] = {
      {"identity",
       Transformation(),
       testing::kNoClip,
       {"........", "..RRRR..", "..R.....", "........", "........", "........"}},
      {"a quarter turn about the centre",
       rotation_about(4, 3, quarter_turn),
       testing::kNoClip,
       {"........", "....RR..", ".....R..", ".....R..", ".....R..", "........"}},
      {"turned, then clipped at x = 5 in the window",
       rotation_about(4, 3, quarter_turn),
       ContentMask{rect(0, 0, 5, 6)},
       {"........", "....R...", "........", "........", "........", "........"}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    auto renderer = offscreen_renderer(8, 6);
    const AtlasTile tile = insert(*renderer->sprite_atlas(), glyph_key(1), 4, 4, mask);
    MonochromeSprite sprite = testing::glyph_sprite(rect(2, 1, 4, 4), kRed, tile, each.clip);
    sprite.transformation = each.transformation;
    renderer->draw(finished({sprite}));
    // `letters` shows any partly covered pixel as '?', so the turned mask has to land exactly on
    // whole pixels.
    EXPECT_THAT(letters(shown(*renderer)), ::testing::ElementsAreArray(each.expected));
  }
}

TEST(GlSpriteShading, ImagesInGreyFadedAndWithRoundedCorners) {
  auto renderer = offscreen_renderer(40, 16);
  const auto atlas = renderer->sprite_atlas();
  PolychromeSprite grey = image_sprite(rect(0, 0, 4, 4), solid_image(*atlas, 1, 4, 4, {200, 50, 10, 255}));
  grey.grayscale = true;
  PolychromeSprite faded = image_sprite(rect(8, 0, 4, 4), solid_image(*atlas, 2, 4, 4, {0, 0, 255, 255}));
  // Half of 255 is 127.5, which may round either way; the check below expects 128 with a tolerance
  // of 1.
  faded.opacity = 0.5f;
  PolychromeSprite rounded = image_sprite(rect(16, 0, 16, 16), solid_image(*atlas, 3, 16, 16, {0, 0, 255, 255}));
  const ScaledPixels radius(6);
  rounded.corner_radii = {radius, radius, radius, radius};
  renderer->draw(finished({grey, faded, rounded}));
  const RgbaImage image = shown(*renderer);

  // Rec. 709 luma of (200, 50, 10): 79.
  EXPECT_TRUE(pixel_near(image, 1, 1, {79, 79, 79, 255}, 1));
  // Half the alpha: blended over transparent black, blue and alpha halve.
  EXPECT_TRUE(pixel_near(image, 9, 1, {0, 0, 128, 128}, 1));
  // The corner pixels lie 7.8 px from the corner circles' centres, the next
  // ones in along the diagonals 5.0 px; the straight edges are whole.
  const std::pair<int, int> cut[] = {{16, 0}, {31, 0}, {16, 15}, {31, 15}};
  // Four pixels on the corner diagonals, then one near the middle of each side. With a radius of
  // 6, the samples at 5.0 and 7.8 px are each about a pixel or more from the arc, clear of its
  // softened edge, so exact colours can be compared.
  const std::pair<int, int> kept[] = {{18, 2}, {29, 2}, {18, 13}, {29, 13}, {16, 8}, {24, 0}, {31, 8}, {24, 15}};
  for (const auto& [x, y] : cut) {
    EXPECT_EQ(image.pixel(x, y), kClear) << x << ", " << y;
  }
  for (const auto& [x, y] : kept) {
    EXPECT_EQ(image.pixel(x, y), kBluePixel) << x << ", " << y;
  }
}

TEST(GlPathShading, TrianglesFillTheirInsideAndCurvesTheirSideOfTheCurve) {
  auto renderer = offscreen_renderer(32, 32);
  // A plain triangle; and a curve triangle from (2, 2) to (18, 18) bulging
  // towards its control point (18, 2): filled between the curve and the chord.
  const Path triangle =
      path(rect(4, 4, 24, 24), {vertex(4, 4), vertex(28, 4), vertex(4, 28)}, Fill::from(kRed));
  renderer->draw(finished({triangle}));
  RgbaImage image = shown(*renderer);
  // The slanted side runs along x + y = 32. Pixel (15, 12) has its centre at 15.5 + 12.5 = 28,
  // about 2.8 px inside; (26, 26) is beyond the slant but within the path's bounds, so filling the
  // bounds would be noticed.
  EXPECT_EQ(image.pixel(8, 8), kRedPixel);
  EXPECT_EQ(image.pixel(15, 12), kRedPixel);
  EXPECT_EQ(image.pixel(26, 26), kClear);
  EXPECT_EQ(image.pixel(3, 8), kClear);

  const Path curve = path(rect(2, 2, 16, 16),
                          {vertex(2, 2, 0, 0), vertex(18, 2, 0.5f, 0), vertex(18, 18, 1, 1)}, Fill::from(kRed));
  // Drawn on the same renderer as the triangle, which covered (15, 4) in red. That pixel being
  // clear below therefore also shows that the earlier frame is gone.
  renderer->draw(finished({curve}));
  image = shown(*renderer);
  // Here s = 0.469 and t = 0.344, so s² = 0.22 is below t and the pixel is filled. At (15, 4), s =
  // 0.5 and t = 0.156, so s² = 0.25 is above t and it is not.
  EXPECT_EQ(image.pixel(11, 7), kRedPixel);  // 2.8 px inside the curve
  EXPECT_EQ(image.pixel(15, 4), kClear);     // 2.1 px outside it, still inside the triangle
}

TEST(GlPathShading, PathsTakeTheirFill) {
  auto renderer = offscreen_renderer(40, 8);
  const Fill gradient = Fill::from(LinearGradient{90, ColorSpace::Srgb, {{{0, kRed}, {1, rgba(0, 0, 1)}}}});
  renderer->draw(finished({box_path(rect(0, 0, 40, 8), gradient)}));
  const RgbaImage image = shown(*renderer);
  // The end pixels are sampled at their centres, t = 0.5 / 40 and 39.5 / 40, which is already
  // about 3 levels away from the pure stop colours; hence the tolerance of 4.
  EXPECT_TRUE(pixel_near(image, 0, 4, kRedPixel, 4));
  EXPECT_TRUE(pixel_near(image, 39, 4, kBluePixel, 4));
  // At t = 0.5125, red is 255 × 0.4875 = 124 and blue is 255 × 0.5125 = 131.
  EXPECT_TRUE(pixel_near(image, 20, 4, {124, 0, 131, 255}, 2));  // t = 20.5 / 40
}

// The targets paths are rasterised in are made with the first frame that
// draws one, at the drawable's size of the moment, and follow it after that.
TEST(GlPathShading, PathsCoverTheWholeDrawableBeforeAndAfterAResize) {
  auto renderer = offscreen_renderer(2, 2);
  // A frame without paths comes first, so that the next one is the first to need the path targets.
  renderer->draw(finished({solid_quad(rect(0, 0, 2, 2), kRed)}));
  EXPECT_THAT(letters(shown(*renderer)), ::testing::ElementsAre("RR", "RR")) << "a frame without paths";
  renderer->draw(finished({box_path(rect(0, 0, 2, 2), Fill::from(kBlue))}));
  EXPECT_THAT(letters(shown(*renderer)), ::testing::ElementsAre("BB", "BB"));

  // The new size is larger both ways and has other proportions, so path targets left at 2 × 2
  // could not go unnoticed in the 5 × 3 result.
  renderer->update_drawable_size(device_size(5, 3));
  renderer->draw(finished({box_path(rect(0, 0, 5, 3), Fill::from(kRed))}));
  EXPECT_THAT(letters(shown(*renderer)), ::testing::ElementsAre("RRRRR", "RRRRR", "RRRRR"));
}

TEST(GlShading, EveryKindClipsAtItsMaskEdgeAndPaintsInOrder) {
  // Each kind covers the 8×2 frame under a mask ending at x = 5; a blue quad
  // of a higher order covers column 2.
  const ContentMask left_five{rect(0, 0, 5, 2)};
  const ScaledBounds all = rect(0, 0, 8, 2);
  using Make = std::function<Primitive(PlatformAtlas&)>;
  // Primitives are built by a function rather than stored, because the sprites need a tile from
  // the atlas of the renderer that will draw them, and each case gets a new renderer.
  const struct {
    const char* name;
    Make make;
    Pixel color;
  } cases[] = {
      {"quad", [&](PlatformAtlas&) -> Primitive { return solid_quad(all, kRed, left_five); }, kRedPixel},
      {"shadow",
       [&](PlatformAtlas&) -> Primitive {
         Shadow shadow;
         // An outer shadow paints nothing under its element, so the element is put far outside the
         // frame to let the shadow fill all of it.
         shadow.element_bounds = rect(100, 100, 1, 1);
         shadow.bounds = all;
         shadow.content_mask = left_five;
         shadow.color = kRed;
         return shadow;
       },
       kRedPixel},
      {"underline",
       [&](PlatformAtlas&) -> Primitive {
         Underline underline;
         underline.bounds = all;
         underline.content_mask = left_five;
         underline.color = kRed;
         // As thick as the bounds are tall, so the straight line covers both rows.
         underline.thickness = ScaledPixels(2);
         return underline;
       },
       kRedPixel},
      {"monochrome sprite",
       [&](PlatformAtlas& atlas) -> Primitive {
         // Sixteen bytes of 255 are full coverage for the 8 × 2 mask, so the tint arrives
         // undiluted.
         return testing::glyph_sprite(all, kRed, insert(atlas, glyph_key(1), 8, 2, std::vector<std::uint8_t>(16, 255)),
                                      left_five);
       },
       kRedPixel},
      {"polychrome sprite",
       [&](PlatformAtlas& atlas) -> Primitive {
         // The fill is given as red, green, blue, alpha; `solid_image` puts the bytes in the
         // atlas's order.
         PolychromeSprite sprite = image_sprite(all, solid_image(atlas, 1, 8, 2, kRedPixel));
         sprite.content_mask = left_five;
         return sprite;
       },
       kRedPixel},
      {"path",
       [&](PlatformAtlas&) -> Primitive {
         Path red = box_path(all, Fill::from(kRed));
         red.content_mask = left_five;
         return red;
       },
       kRedPixel},
      {"surface",
       [&](PlatformAtlas&) -> Primitive { return PaintSurface(all, left_five, uniform_frame(8, 2, 255, 128, 128)); },
       {255, 255, 255, 255}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    auto renderer = offscreen_renderer(8, 2);
    // The blue quad is inserted second, so it must end up on top whatever kind lies beneath. It
    // has no clip of its own and stays inside the mask's columns.
    renderer->draw(finished({each.make(*renderer->sprite_atlas()), solid_quad(rect(2, 0, 1, 2), rgba(0, 0, 1))}));
    const RgbaImage image = shown(*renderer);
    for (int y = 0; y < 2; ++y) {
      // Column 4 is the last inside the mask and column 5 the first outside. The kind's own colour
      // gets the default tolerance of 2, while the blue quad and the clipped area must match
      // exactly: no trace of the kind may show through or leak past the edge.
      EXPECT_TRUE(pixel_near(image, 0, y, each.color));
      EXPECT_TRUE(pixel_near(image, 2, y, kBluePixel, 0));
      EXPECT_TRUE(pixel_near(image, 4, y, each.color));
      EXPECT_TRUE(pixel_near(image, 5, y, kClear, 0));
    }
  }
}

TEST(GlSpriteShading, SpritesAndPathsTogether) {
  auto renderer = offscreen_renderer(64, 40);
  const auto atlas = renderer->sprite_atlas();
  // A mask with a gradient edge: a quarter disc.
  std::vector<std::uint8_t> disc;
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      // Measured from the tile's top left corner to the pixel's centre, so the solid part of the
      // disc lies towards that corner.
      const double distance = std::hypot(x + 0.5, y + 0.5);
      // Coverage is full up to a distance of 11 and falls to zero at 12, a soft edge one pixel
      // wide. For x = 0, y = 11 the distance is 11.51, which gives 0.489 × 255, stored as 124.
      disc.push_back(std::uint8_t(std::clamp(12 - distance, 0.0, 1.0) * 255));
    }
  }
  const AtlasTile disc_tile = insert(*atlas, glyph_key(1), 12, 12, disc);
  std::vector<std::uint8_t> picture;
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      // In blue, green, red, alpha order: blue grows to the right from 0 to 220, green falls
      // downwards from 200 to 90, and red stays at 230. All values stay within a byte.
      picture.insert(picture.end(), {std::uint8_t(20 * x), std::uint8_t(200 - 10 * y), 230, 255});
    }
  }
  const AtlasTile picture_tile = insert(*atlas, ImageRasterParams{1, 0}, 12, 12, picture);

  MonochromeSprite turned = testing::glyph_sprite(rect(18, 2, 12, 12), rgba(0.1f, 0.5f, 0.2f), disc_tile);
  // (24, 8) is the centre of the sprite's bounds, so the mask turns in place by an eighth of a
  // turn. Its edges then cross pixels at an angle, which the quarter-turn cases avoid.
  turned.transformation = rotation_about(24, 8, std::numbers::pi_v<float> / 4);
  PolychromeSprite grey = image_sprite(rect(34, 2, 12, 12), picture_tile);
  grey.grayscale = true;
  // Uses the same tile as the grey sprite: greyscale, radii and opacity belong to the sprite, so
  // one picture in the atlas can be shown in different ways.
  PolychromeSprite round = image_sprite(rect(50, 2, 12, 12), picture_tile);
  const ScaledPixels radius(4);
  round.corner_radii = {radius, radius, radius, radius};
  round.opacity = 0.7f;
  const Fill gradient =
      Fill::from(LinearGradient{180, ColorSpace::Oklab, {{{0, rgba(1, 0.6f, 0)}, {1, rgba(0.4f, 0, 0.8f)}}}});
  const Path wedge = path(rect(4, 18, 28, 20), {vertex(4, 38), vertex(18, 18), vertex(32, 38)}, gradient);
  // The control point at y = 10 is above the bounds, which start at y = 18, but the curve never
  // reaches it: its top is at (38 + 2 × 10 + 38) / 4 = 24. The bounds need to hold the filled
  // area, not the control point.
  const Path bulge = path(rect(36, 18, 24, 20), {vertex(36, 38, 0, 0), vertex(48, 10, 0.5f, 0), vertex(60, 38, 1, 1)},
                          Fill::from(rgba(0.8f, 0.2f, 0.3f)));
  // The opaque background goes first, so soft edges and the faded sprite blend with it rather than
  // with the transparent target.
  renderer->draw(finished({
      solid_quad(rect(0, 0, 64, 40), rgba(0.96f, 0.96f, 0.94f)),
      testing::glyph_sprite(rect(2, 2, 12, 12), rgba(0.2f, 0.2f, 0.8f), disc_tile),
      turned,
      grey,
      round,
      wedge,
      bulge,
  }));
  EXPECT_TRUE(testing::matches_golden(shown(*renderer), kGoldens / "sprites_and_paths.png"));
}

}  // namespace
}  // namespace zuda_gl
