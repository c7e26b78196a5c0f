/*
 * Paints glyphs, emoji, quads, shadows and lines into a window and compares the primitives that
 * land in the next frame's scene. Painting and reading share one window update, so the checks see
 * the frame still being built. A test that needs another scale factor sets it before that update,
 * and expected values are then in scaled pixels. The last two tests cover deferred draws, which
 * record the surrounding view, ids, text styles and dispatch node for later use.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/paint_fixture.h"
#include "zuda/element/any_element.h"
#include "zuda/element/into_element.h"
#include "zuda/scene/scene.h"
#include "zuda/testing/styled_test_element.h"
#include "zuda/text_system/text_system.h"

namespace zuda::tests {
namespace {

using geometry::Bounds;
using geometry::Corners;
using geometry::DevicePixels;
using geometry::Pixels;
using geometry::px;
using geometry::ScaledPixels;
using window::QuadParams;
using window::Window;

// The alpha is below 1 so that fading can be told from clamping: 0.8 stays 0.8 at full opacity and
// becomes 0.4 at half.
constexpr color::Hsla kInk{0.5f, 0.5f, 0.5f, 0.8f};

// The font id is part of the glyph parameters, so a test passes one resolved id both to the paint
// call and to the parameters it looks up.
font::FontId system_font(App& app) { return app.text_system()->resolve_font(system_ui_font()); }

// The tile the atlas holds for `params`, which must have been rasterised already.
scene::AtlasTile tile_of(Window& window, const gplyph::RenderGlyphParams& params) {
  // The builder runs only when the atlas has no such tile. Returning an error there turns a wrong
  // key into a test failure instead of adding a new tile.
  auto tile = window.sprite_atlas()->get_or_insert_with(
      params, []() -> platform::PlatformAtlas::BuildResult { return std::unexpected(xstd::Error("not rasterised")); });
  // There are two layers to check: the lookup may fail, or succeed without a tile. A failure is
  // reported here and an empty tile returned, since ASSERT cannot be used in a function that
  // returns a value.
  EXPECT_TRUE(tile.has_value() && tile->has_value());
  return tile.has_value() && tile->has_value() ? **tile : scene::AtlasTile{};
}

TEST(PaintGlyph, OriginsArePlacedToAQuarterPixelPerAxis) {
  // base is the whole pixel and variant the number of quarters left over. 10.9 gives 44 quarters,
  // which is 11 and none, so rounding can carry into the next pixel.
  const struct {
    float x;
    float base;
    std::uint8_t variant;
  } cases[] = {
      {10.3f, 10, 1},    // 41.2 quarters → 41: 10 and a quarter
      {10.9f, 11, 0},    // 43.6 → 44
      {10.125f, 10, 1},  // 40.5: halves round away from zero → 41
  };
  for (const auto& c : cases) {
    PaintFixture f;
    f.in_window([&](Window& window, App& app) {
      const font::FontId font = system_font(app);
      ASSERT_TRUE(window.paint_glyph({px(c.x), px(20)}, font, gplyph::GlyphId{'A'}, px(16), kInk));
      // Has to equal the parameters the paint call used, as it selects both the raster bounds and
      // the tile. y = 20 is whole, so its variant is 0.
      const gplyph::RenderGlyphParams params{font, gplyph::GlyphId{'A'}, px(16), {c.variant, 0}, 1.0f, false};
      const Bounds<DevicePixels> raster = *app.text_system()->raster_bounds(params);
      const auto sprites = window.next_frame().scene.monochrome_sprites();
      ASSERT_EQ(sprites.size(), 1u) << c.x;
      // The sprite sits at the whole pixel plus the raster's own offset. The leftover quarter is
      // not in the position: it is in the variant that picks the tile.
      EXPECT_EQ(sprites[0].bounds.origin.x, ScaledPixels(c.base) + ScaledPixels(raster.origin.x)) << c.x;
      EXPECT_EQ(sprites[0].bounds.origin.y, ScaledPixels(20) + ScaledPixels(raster.origin.y)) << c.x;
      EXPECT_EQ(sprites[0].tile, tile_of(window, params)) << c.x;
      // The sprite is as wide as its tile, so the glyph is drawn without stretching.
      EXPECT_EQ(sprites[0].bounds.size.width, ScaledPixels(sprites[0].tile.bounds.size.width)) << c.x;
      EXPECT_EQ(sprites[0].color, kInk) << c.x;
    });
  }
}

TEST(PaintGlyph, ASpacePaintsNothingAndSucceeds) {
  PaintFixture f;
  f.in_window([](Window& window, App& app) {
    // A glyph with nothing to draw counts as painted: the call succeeds and adds no sprite.
    EXPECT_TRUE(window.paint_glyph({px(10), px(20)}, system_font(app), gplyph::GlyphId{' '}, px(16), kInk));
    EXPECT_TRUE(window.next_frame().scene.monochrome_sprites().empty());
  });
}

TEST(PaintOperations, ColoursFadeByTheClampedOpacityWhileEmojiTakeItAsItIs) {
  // Opacity is held to 0 to 1 before it multiplies the alpha: 1.5 counts as 1 and leaves 0.8, 0.5
  // gives 0.4, and -1 counts as 0.
  const struct {
    float opacity;
    float alpha;
  } cases[] = {{1.5f, 0.8f}, {0.5f, 0.4f}, {-1.0f, 0.0f}};
  for (const auto& c : cases) {
    PaintFixture f;
    f.in_window([&](Window& window, App& app) {
      // The opacity applies to what is painted inside the callback and is back at 1 once it
      // returns, as checked below.
      window.with_element_opacity(c.opacity, [&] {
        window.paint_quad(QuadParams{.bounds = rect(0, 0, 10, 10), .background = scene::Fill::from(kInk), .border_color = kInk});
        window.paint_shadows(rect(0, 0, 10, 10), {}, std::vector{style::BoxShadow{.color = kInk}});
        window.paint_underline({px(0), px(0)}, px(10), style::UnderlineStyle{px(1), kInk});
        ASSERT_TRUE(window.paint_glyph({px(0), px(20)}, system_font(app), gplyph::GlyphId{'A'}, px(16), kInk));
        ASSERT_TRUE(window.paint_emoji({px(30), px(20)}, system_font(app), gplyph::GlyphId{0x1F600}, px(16)));
      });
      EXPECT_EQ(window.element_opacity(), 1.0f);
      const scene::Scene& scene = window.next_frame().scene;
      ASSERT_EQ(scene.quads().size(), 1u);
      EXPECT_FLOAT_EQ(scene.quads()[0].fill.color.a, c.alpha) << c.opacity;
      EXPECT_FLOAT_EQ(scene.quads()[0].border_color.a, c.alpha) << c.opacity;
      EXPECT_FLOAT_EQ(scene.shadows()[0].color.a, c.alpha) << c.opacity;
      EXPECT_FLOAT_EQ(scene.underlines()[0].color.a, c.alpha) << c.opacity;
      EXPECT_FLOAT_EQ(scene.monochrome_sprites()[0].color.a, c.alpha) << c.opacity;
      ASSERT_EQ(scene.polychrome_sprites().size(), 1u);
      // An emoji sprite stores opacity in a field of its own, so 1.5 and -1 arrive there
      // unclamped.
      EXPECT_EQ(scene.polychrome_sprites()[0].opacity, c.opacity);
    });
  }
}

TEST(PaintOperations, EmojiLandOnWholeDevicePixels) {
  PaintFixture f;
  // At scale 2 the origin (10.3, 20.8) becomes (20.6, 41.6). Rounding to nearest would give 21 and
  // 42, so the expected 20 and 41 prove it is floored.
  f.test_window().set_scale_factor(2.0f);
  f.in_window([](Window& window, App& app) {
    const font::FontId font = system_font(app);
    ASSERT_TRUE(window.paint_emoji({px(10.3f), px(20.8f)}, font, gplyph::GlyphId{0x1F600}, px(16)));
    // Unlike a plain glyph, an emoji uses variant 0 on both axes, because the fraction is dropped
    // and not kept as quarters.
    const gplyph::RenderGlyphParams params{font, gplyph::GlyphId{0x1F600}, px(16), {0, 0}, 2.0f, true};
    const Bounds<DevicePixels> raster = *app.text_system()->raster_bounds(params);
    const auto sprites = window.next_frame().scene.polychrome_sprites();
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0].bounds.origin.x, ScaledPixels(20) + ScaledPixels(raster.origin.x));  // floor(20.6)
    EXPECT_EQ(sprites[0].bounds.origin.y, ScaledPixels(41) + ScaledPixels(raster.origin.y));  // floor(41.6)
    EXPECT_EQ(sprites[0].tile, tile_of(window, params));
  });
}

TEST(PaintShadows, TheLastShadowGoesInFirstAndSpreadMovesBoundsAndRadii) {
  PaintFixture f;
  f.test_window().set_scale_factor(2.0f);
  f.in_window([](Window& window, App&) {
    const Corners<Pixels> radii{px(6), px(2), px(0), px(4)};
    // Both shadows spread by 4 but in opposite directions, outwards for the outset one and inwards
    // for the inset one. Their order here is the reverse of the order expected in the scene.
    const std::vector<style::BoxShadow> shadows{
        {.blur_radius = px(3), .color = kInk, .inset = true, .spread_radius = px(4)},
        {.color = kInk, .offset = {px(1), px(2)}, .spread_radius = px(4)},
    };
    window.paint_shadows(rect(10, 10, 100, 50), radii, shadows);
    const auto painted = window.next_frame().scene.shadows();
    ASSERT_EQ(painted.size(), 2u);
    // The outset shadow (last in the list) first: moved, grown by 4 on every side.
    EXPECT_EQ(painted[0].inset, 0u);
    // Offset and spread are applied before scaling: x is 10 + 1 - 4 = 7, y is 10 + 2 - 4 = 8 and
    // the size 108 by 58, all then doubled.
    EXPECT_EQ(painted[0].bounds, scaled_rect(14, 16, 216, 116));
    EXPECT_EQ(painted[0].corner_radii, (Corners<Pixels>{px(10), px(6), px(4), px(8)}.scale(2.0f)));
    // The inset one shrinks by 4, its radii too, none below 0.
    EXPECT_EQ(painted[1].inset, 1u);
    // The origin moves in by 4 to 14 and the size loses 8 each way, giving 92 by 42 before
    // doubling.
    EXPECT_EQ(painted[1].bounds, scaled_rect(28, 28, 184, 84));
    EXPECT_EQ(painted[1].corner_radii, (Corners<Pixels>{px(2), px(0), px(0), px(0)}.scale(2.0f)));
    EXPECT_EQ(painted[1].blur_radius, ScaledPixels(6));
    // The inset shadow also carries the element's own bounds and radii, scaled but untouched by
    // the spread.
    EXPECT_EQ(painted[1].element_bounds, scaled_rect(20, 20, 200, 100));
    EXPECT_EQ(painted[1].element_corner_radii, radii.scale(2.0f));
  });
}

TEST(PaintLines, WavyUnderlinesAreThreeThicknessesHighAndStrikethroughsOne) {
  PaintFixture f;
  f.test_window().set_scale_factor(2.0f);
  f.in_window([](Window& window, App&) {
    // The thickness of 1 scales to 2, and a wavy line gets three times that, so its bounds are 6
    // high while the thickness stays 2.
    window.paint_underline({px(5), px(10)}, px(40), style::UnderlineStyle{px(1), kInk, true});
    // Strikethroughs go into the same scene list as underlines, which is why two lines are
    // expected below.
    window.paint_strikethrough({px(5), px(20)}, px(40), style::StrikethroughStyle{px(1), std::nullopt});
    const auto lines = window.next_frame().scene.underlines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].bounds, scaled_rect(10, 20, 80, 6));
    EXPECT_EQ(lines[0].thickness, ScaledPixels(2));
    EXPECT_EQ(lines[0].wavy, 1u);
    EXPECT_EQ(lines[1].bounds, scaled_rect(10, 40, 80, 2));
    EXPECT_EQ(lines[1].wavy, 0u);
    EXPECT_EQ(lines[1].color, (color::Hsla{0, 0, 0, 0}));  // no colour: transparent black
  });
}

TEST(DeferDraw, KeepsCopiesOfTheStacksInForce) {
  PaintFixture f;
  f.in_window([](Window& window, App& app) {
    // Deferring needs an active dispatch node, and the deferred draw keeps this one as its parent.
    const dispatch::NodeIndex node = window.next_frame().dispatch_tree.push_node();
    const entity::EntityId view = new_counter(app).entity_id();
    style::TextStyleRefinement large;
    large.font_size = geometry::AbsoluteLength(px(30));
    // The view, element id and text style are in force only inside these nested callbacks, so the
    // draw has to be deferred at the innermost level to pick up all three.
    window.rendered_view_stack().with_view(view, [&] {
      window.element_id_stack().with_id(element::ElementId("popover"), [&] {
        window.with_text_style(large, [&] {
          window.defer_draw(element::into_any_element(zuda::testing::StyledTestElement(style::Style{})),
                            {px(40), px(50)}, 2);
        });
      });
    });
    // The callbacks have returned and the node is popped, so what the deferred draw still holds
    // below must be its own copy.
    window.next_frame().dispatch_tree.pop_node();
    ASSERT_EQ(window.next_frame().deferred_draws.size(), 1u);
    const window::DeferredDraw& deferred = window.next_frame().deferred_draws[0];
    EXPECT_EQ(deferred.element_id_stack.unique_element_id(), element::UniqueElementId({element::ElementId("popover")}));
    EXPECT_EQ(deferred.text_styles, std::vector{large});
    EXPECT_TRUE(deferred.element.has_value());
    EXPECT_EQ(deferred.current_view, view);
    EXPECT_EQ(deferred.priority, 2u);
    EXPECT_EQ(deferred.parent_node, node);
    EXPECT_EQ(deferred.absolute_offset, (geometry::Point<Pixels>{px(40), px(50)}));
  });
}

TEST(DeferDrawDeathTest, StopsWithoutAnActiveDispatchNode) {
  PaintFixture f;
  // A view is in place but no node was pushed, so the missing node is what ends the process. The
  // statement runs in a child process, and its error output is matched as a regular expression,
  // hence the escaped parentheses.
  EXPECT_DEATH(f.in_window([](Window& window, App& app) {
    const entity::EntityId view = new_counter(app).entity_id();
    window.rendered_view_stack().with_view(view, [&] {
      window.defer_draw(element::into_any_element(zuda::testing::StyledTestElement(style::Style{})), {}, 0);
    });
  }),
               "called `Option::unwrap\\(\\)` on a `None` value");
}

}  // namespace
}  // namespace zuda::tests
