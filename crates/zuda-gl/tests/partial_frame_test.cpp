// A window's frames draw only what changed since the frame its target holds;
// each must come out as a whole frame of the same scene would, byte for byte.
// The whole frames come from a second renderer of the same device, drawing
// everything each time: two windows' renderers side by side.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "gl_support.h"
#include "zuda_gl/damage.h"
#include "zuda_gl/gl_renderer.h"
#include "zuda_gl/testing/scene_builders.h"

namespace zuda_gl {
namespace {

using namespace zuda::scene;
using geometry::ScaledPixels;
using testing::rect;
using testing::rgba;

constexpr int kPartialWidth = 320;
constexpr int kPartialHeight = 240;

// A window-like scene: a page, a card with a soft shadow and a border, a
// line of glyphs, a wavy underline, a filled triangle and a clipped strip;
// `step` moves, recolours, adds and removes parts of it.
Scene window_scene(int step, const AtlasTile& glyph) {
  std::vector<Primitive> primitives;
  primitives.push_back(testing::solid_quad(rect(0, 0, kPartialWidth, kPartialHeight), rgba(0.97f, 0.97f, 0.95f)));
  if (step != 3) {  // the card's shadow goes and comes back
    Shadow shadow;
    shadow.blur_radius = ScaledPixels(6);
    shadow.element_bounds = rect(20, 20, 90, 50);
    shadow.bounds = rect(22, 24, 90, 50);
    shadow.corner_radii = shadow.element_corner_radii = ScaledCorners::all(ScaledPixels(6));
    shadow.content_mask = testing::kNoClip;
    shadow.color = rgba(0, 0, 0, 0.4f);
    primitives.push_back(shadow);
  }
  Quad card = testing::solid_quad(rect(20, 20, 90, 50), step >= 2 ? rgba(0.85f, 0.92f, 1) : rgba(1, 1, 1));
  card.corner_radii = ScaledCorners::all(ScaledPixels(6));
  card.border_widths = ScaledEdges::all(ScaledPixels(1));
  card.border_color = rgba(0.5f, 0.5f, 0.6f);
  primitives.push_back(card);
  // A line of text that grows by a glyph, as a streamed reply does.
  const int letters = 6 + (step >= 1 ? 1 : 0) + (step >= 5 ? 1 : 0);
  for (int letter = 0; letter < letters; ++letter) {
    MonochromeSprite sprite;
    sprite.bounds = rect(12.5f + 7.0f * static_cast<float>(letter), 100.25f, 6, 8);
    sprite.content_mask = testing::kNoClip;
    sprite.color = rgba(0.1f, 0.1f, 0.2f);
    sprite.tile = glyph;
    primitives.push_back(sprite);
  }
  Underline wave;
  wave.bounds = rect(12, 112, 7.0f * static_cast<float>(letters), 2);
  wave.content_mask = testing::kNoClip;
  wave.color = rgba(0.8f, 0.1f, 0.1f);
  wave.thickness = ScaledPixels(1);
  wave.wavy = 1;
  primitives.push_back(wave);
  // A triangle that moves right on the last step.
  const float shift = step >= 4 ? 12.0f : 0.0f;
  Path triangle;
  triangle.bounds = rect(140 + shift, 20, 40, 40);
  triangle.content_mask = testing::kNoClip;
  triangle.color = Fill::from(rgba(0.2f, 0.6f, 0.3f));
  triangle.vertices = {{{ScaledPixels(140 + shift), ScaledPixels(60)}, {0, 1}},
                       {{ScaledPixels(160 + shift), ScaledPixels(20)}, {0, 1}},
                       {{ScaledPixels(180 + shift), ScaledPixels(60)}, {0, 1}}};
  primitives.push_back(triangle);
  // A strip clipped to the page's lower right, half of it cut off.
  const color::Hsla strip = step % 2 == 0 ? rgba(0.3f, 0.3f, 0.9f) : rgba(0.9f, 0.5f, 0.1f);
  primitives.push_back(testing::solid_quad(rect(250, 200, 80, 10), strip, ContentMask{rect(250, 190, 40, 30)}));
  return finished(std::move(primitives));
}

TEST(PartialFrame, EachFrameOfASequenceEqualsAWholeFrame) {
  auto partial = offscreen_renderer(kPartialWidth, kPartialHeight, true);
  auto whole = offscreen_renderer(kPartialWidth, kPartialHeight, true);
  ASSERT_TRUE(partial && whole);
  // A glyph-like coverage ramp, packed alike in each renderer's atlas.
  std::vector<std::uint8_t> coverage;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 6; ++x) coverage.push_back(static_cast<std::uint8_t>((x * 40 + y * 20) % 256));
  }
  const AtlasTile glyph = insert(*partial->sprite_atlas(), glyph_key(7), 6, 8, coverage);
  ASSERT_EQ(insert(*whole->sprite_atlas(), glyph_key(7), 6, 8, coverage), glyph);

  const geometry::Size<geometry::DevicePixels> size = device_size(kPartialWidth, kPartialHeight);
  DamageTracker premise;
  for (int step = 0; step <= 5; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const Scene scene = window_scene(step, glyph);
    // The premise: after the first frame, each frame is drawn in part.
    TileSignatures signatures = TileSignatures::of(scene, size);
    const Damage damage = premise.damage(signatures, 1);
    premise.presented(std::move(signatures));
    if (step > 0) {
      ASSERT_FALSE(damage.full);
      ASSERT_FALSE(damage.none());
    }

    partial->draw(scene);
    whole->forget_shown();
    whole->draw(scene);
    const RgbaImage drawn_in_part = shown(*partial);
    const RgbaImage drawn_whole = shown(*whole);
    ASSERT_EQ(drawn_in_part.size, drawn_whole.size);
    if (drawn_in_part.pixels != drawn_whole.pixels) {
      for (int y = 0; y < kPartialHeight; ++y) {
        for (int x = 0; x < kPartialWidth; ++x) {
          if (drawn_in_part.pixel(x, y) != drawn_whole.pixel(x, y)) {
            FAIL() << "first difference at (" << x << ", " << y << "): " << describe(drawn_in_part.pixel(x, y))
                   << " drawn in part, " << describe(drawn_whole.pixel(x, y)) << " drawn whole";
          }
        }
      }
    }
  }
}

// First difference between two images, or success.
::testing::AssertionResult same_pixels(const RgbaImage& drawn_in_part, const RgbaImage& drawn_whole) {
  if (drawn_in_part.size != drawn_whole.size) return ::testing::AssertionFailure() << "sizes differ";
  for (int y = 0; y < drawn_whole.size.height.value; ++y) {
    for (int x = 0; x < drawn_whole.size.width.value; ++x) {
      if (drawn_in_part.pixel(x, y) != drawn_whole.pixel(x, y)) {
        return ::testing::AssertionFailure() << "first difference at (" << x << ", " << y
                                             << "): " << describe(drawn_in_part.pixel(x, y)) << " drawn in part, "
                                             << describe(drawn_whole.pixel(x, y)) << " drawn whole";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(PartialFrame, AScrolledLaneWhosePixelsMoveEqualsAWholeFrame) {
  auto partial = offscreen_renderer(256, 128, true);
  auto whole = offscreen_renderer(256, 128, true);
  ASSERT_TRUE(partial && whole);
  std::vector<std::uint8_t> coverage;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 6; ++x) coverage.push_back(static_cast<std::uint8_t>((x * 40 + y * 30) % 256));
  }
  const AtlasTile glyph = insert(*partial->sprite_atlas(), glyph_key(3), 6, 8, coverage);
  ASSERT_EQ(insert(*whole->sprite_atlas(), glyph_key(3), 6, 8, coverage), glyph);

  // The lane's own clip, and one of fractional edges whose part pixels are
  // never moved.
  for (const ScaledBounds& clip : {kLaneClip, rect(0.5f, 16.5f, 223, 95)}) {
    const struct {
      const char* name;
      Lane lane;
      bool moves;
    } frames[] = {
        {"the first frame", {.clip = clip, .offset = 16, .thumb_top = 16, .glyph = glyph}, false},
        {"a row up", {.clip = clip, .offset = -4, .thumb_top = 22, .glyph = glyph}, true},
        {"three pixels up and a recoloured row",
         {.clip = clip, .offset = -7, .recoloured_row = 3, .thumb_top = 23, .glyph = glyph},
         true},
        {"a fractional step", {.clip = clip, .offset = -7.5f, .recoloured_row = 3, .thumb_top = 23, .glyph = glyph},
         false},
        {"down again by a row and a half", {.clip = clip, .offset = 22.5f, .thumb_top = 15, .glyph = glyph}, true},
        {"a row up, the rows' own mask ending below them",
         {.clip = clip, .offset = 2.5f, .thumb_top = 18, .glyph = glyph, .rows_mask_bottom = 110},
         true},
        {"a row up, that mask ending lower and cutting nothing more",
         {.clip = clip, .offset = -17.5f, .thumb_top = 20, .glyph = glyph, .rows_mask_bottom = 111},
         true},
        {"a row up, that mask cutting a row", {.clip = clip, .offset = -37.5f, .thumb_top = 22, .glyph = glyph, .rows_mask_bottom = 64},
         true},
    };
    const geometry::Size<geometry::DevicePixels> size = device_size(256, 128);
    DamageTracker premise;
    partial->forget_shown();
    for (const auto& frame : frames) {
      SCOPED_TRACE(frame.name);
      const Scene scene = lane_scene(frame.lane);
      TileSignatures signatures = TileSignatures::of(scene, size);
      const Damage damage = premise.damage(signatures, 1);
      premise.presented(std::move(signatures));
      EXPECT_EQ(damage.move.has_value(), frame.moves);

      partial->draw(scene);
      whole->forget_shown();
      whole->draw(scene);
      EXPECT_TRUE(same_pixels(shown(*partial), shown(*whole)));
    }
  }
}

// Lines of glyphs in six places spread over the window, each a glyph longer
// on every step: more places changed than a frame draws areas.
Scene scattered_scene(int step, const AtlasTile& glyph) {
  std::vector<Primitive> primitives;
  primitives.push_back(testing::solid_quad(rect(0, 0, kPartialWidth, kPartialHeight), rgba(0.97f, 0.97f, 0.95f)));
  const std::pair<float, float> places[] = {{6, 6}, {250, 10}, {120, 70}, {10, 150}, {200, 130}, {280, 220}};
  for (std::size_t place = 0; place < std::size(places); ++place) {
    const int letters = 3 + step;
    for (int letter = 0; letter < letters; ++letter) {
      MonochromeSprite sprite;
      sprite.bounds = rect(places[place].first + 6.5f * static_cast<float>(letter), places[place].second + 0.25f, 6, 8);
      sprite.content_mask = testing::kNoClip;
      sprite.color = place % 2 == 0 ? rgba(0.1f, 0.1f, 0.2f) : rgba(0.6f, 0.1f, 0.1f);
      sprite.tile = glyph;
      primitives.push_back(sprite);
    }
  }
  return finished(std::move(primitives));
}

TEST(PartialFrame, ChangesInMorePlacesThanAreasJoinedEqualAWholeFrame) {
  auto partial = offscreen_renderer(kPartialWidth, kPartialHeight, true);
  auto whole = offscreen_renderer(kPartialWidth, kPartialHeight, true);
  ASSERT_TRUE(partial && whole);
  std::vector<std::uint8_t> coverage;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 6; ++x) coverage.push_back(static_cast<std::uint8_t>((x * 50 + y * 20) % 256));
  }
  const AtlasTile glyph = insert(*partial->sprite_atlas(), glyph_key(5), 6, 8, coverage);
  ASSERT_EQ(insert(*whole->sprite_atlas(), glyph_key(5), 6, 8, coverage), glyph);

  const geometry::Size<geometry::DevicePixels> size = device_size(kPartialWidth, kPartialHeight);
  DamageTracker premise;
  for (int step = 0; step <= 4; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const Scene scene = scattered_scene(step, glyph);
    // The premise: after the first frame, each draws several joined areas,
    // neither the whole window nor one box around every change.
    TileSignatures signatures = TileSignatures::of(scene, size);
    const Damage damage = premise.damage(signatures, 1);
    premise.presented(std::move(signatures));
    if (step > 0) {
      ASSERT_FALSE(damage.full);
      ASSERT_GT(damage.rects.size(), 1u);
      ASSERT_LE(damage.rects.size(), DamageTracker::kMaxRects);
    }

    partial->draw(scene);
    whole->forget_shown();
    whole->draw(scene);
    EXPECT_TRUE(same_pixels(shown(*partial), shown(*whole)));
  }
}

}  // namespace
}  // namespace zuda_gl
