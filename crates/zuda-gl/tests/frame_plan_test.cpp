/*
 * Checks how a finished scene is laid out as draw steps and one buffer of instance bytes. The
 * usual case inserts primitives into a Scene, calls finish, and plans it with a planner just reset
 * to a buffer size, a path-target flag and, for partial frames, a damage. It then compares the
 * steps with the expected ones, or uses their offsets to copy records back out of the bytes.
 * Blocks start at multiples of 256, which is where offsets such as 256 and 768 come from; only
 * runs inside one block start elsewhere.
 */
#include "zuda_gl/frame_plan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "zuda/style/style.h"
#include "zuda_gl/testing/scene_builders.h"

namespace zuda_gl {
namespace {

using namespace zuda::scene;
using geometry::ScaledPixels;
using testing::kNoClip;
using testing::rect;
using testing::rgba;
using testing::solid_quad;

// The blur radius stays at the type's default, so a case that needs blur sets it on the returned
// value.
Shadow shadow(const ScaledBounds& bounds) {
  Shadow shadow;
  shadow.bounds = bounds;
  shadow.content_mask = kNoClip;
  shadow.color = rgba(0, 0, 0, 0.5f);
  return shadow;
}

// A right triangle with its square corner at (x, y). The bounds are the full square and ignore the
// mask, so any clipping seen in a plan was done by the planner.
Path triangle(float x, float y, float size, ContentMask mask = kNoClip) {
  Path path;
  path.bounds = rect(x, y, size, size);
  path.content_mask = mask;
  path.color = Fill::from(rgba(0, 1, 0));
  const auto point = [](float px, float py) {
    return PathVertex{{ScaledPixels(px), ScaledPixels(py)}, {0.0f, 1.0f}};
  };
  path.vertices = {point(x, y), point(x + size, y), point(x, y + size)};
  return path;
}

// Copies the bytes out rather than casting the pointer, since a byte buffer promises no alignment
// for Record. Record must be trivially copyable, and the caller must keep offset + sizeof(Record)
// within the span, as nothing here checks it.
template <typename Record>
Record record_at(std::span<const std::byte> bytes, std::size_t offset) {
  Record record;
  std::memcpy(&record, bytes.data() + offset, sizeof record);
  return record;
}

// The scene's batches planned into a buffer of `buffer_size`.
xstd::Result<void> plan(const Scene& scene, FramePlanner& planner, std::size_t buffer_size = 1 << 20,
                        bool has_path_target = true) {
  // The reset comes first on each call, so one planner can be planned with several times in a test
  // without steps or bytes carried over.
  planner.reset(buffer_size, has_path_target);
  return plan_scene(scene, planner);
}

// The quads cover x = 0 to 5, 10 to 15 and 20 to 25. They do not touch, so they share an order and
// come out as one batch of three.
Scene three_quads_then_a_shadow() {
  Scene scene;
  for (int index = 0; index < 3; ++index) {
    scene.insert_primitive(solid_quad(rect(10.0f * index, 0, 5, 5), rgba(1, 0, 0)));
  }
  scene.insert_primitive(shadow(rect(0, 0, 40, 40)));  // over all three: a higher order
  scene.finish();
  return scene;
}

TEST(FramePlan, PutsEachBatchInItsOwnAlignedBlock) {
  const Scene scene = three_quads_then_a_shadow();
  FramePlanner planner;
  ASSERT_TRUE(plan(scene, planner));

  // Three quads take more than 512 and at most 768 bytes, so the next multiple of 256, where the
  // shadow's block starts, is 768.
  EXPECT_THAT(planner.steps(), ::testing::ElementsAre(DrawStep(InstancedDraw{ProgramKind::SolidQuads, 0, 3}),
                                                      DrawStep(InstancedDraw{ProgramKind::Shadows, 768, 1})));
  // The last block gets no padding after it: the buffer ends with the shadow's final byte.
  ASSERT_EQ(planner.instance_bytes().size(), 768u + sizeof(Shadow));
  // The records go in unchanged, the padding between blocks zeroed.
  for (std::size_t index = 0; index < 3; ++index) {
    EXPECT_EQ(record_at<Quad>(planner.instance_bytes(), index * sizeof(Quad)), scene.quads()[index]);
  }
  EXPECT_EQ(record_at<Shadow>(planner.instance_bytes(), 768), scene.shadows()[0]);
  // The gap runs from the end of the third quad up to byte 768.
  const auto padding = planner.instance_bytes().subspan(3 * sizeof(Quad), 768 - 3 * sizeof(Quad));
  EXPECT_TRUE(std::ranges::all_of(padding, [](std::byte byte) { return byte == std::byte{0}; }));
}

TEST(FramePlan, FitsWhenTheLastBlockEndsAtTheBufferEnd) {
  const Scene scene = three_quads_then_a_shadow();
  FramePlanner planner;
  // The exact size needed must be accepted, and one byte less refused, which pins the comparison
  // at the limit.
  EXPECT_TRUE(plan(scene, planner, 768 + sizeof(Shadow)));
  const auto too_small = plan(scene, planner, 768 + sizeof(Shadow) - 1);
  ASSERT_FALSE(too_small);
  // The counts describe the whole scene, including the three quads whose block did fit.
  EXPECT_EQ(too_small.error().message(),
            "scene too large: 0 paths, 1 shadows, 3 quads, 0 underlines, 0 mono, 0 poly, 0 surfaces");
  // A first block that does not fit either, in a buffer smaller than one alignment step.
  EXPECT_FALSE(plan(scene, planner, 100));
}

TEST(FramePlan, SpriteDrawsCarryTheirAtlasTexture) {
  Scene scene;
  AtlasTile first;
  first.texture_id = {0, AtlasTextureKind::Monochrome};
  AtlasTile second = first;
  // Only the texture index differs. The sprites do not overlap, so the change of texture is the
  // one reason for two draws, each with a block of its own.
  second.texture_id.index = 1;
  scene.insert_primitive(testing::glyph_sprite(rect(0, 0, 4, 4), rgba(0, 0, 0), first));
  scene.insert_primitive(testing::glyph_sprite(rect(5, 0, 4, 4), rgba(0, 0, 0), second));
  scene.finish();
  FramePlanner planner;
  ASSERT_TRUE(plan(scene, planner));
  EXPECT_THAT(planner.steps(),
              ::testing::ElementsAre(DrawStep(InstancedDraw{ProgramKind::MonochromeSprites, 0, 1, first.texture_id}),
                                     DrawStep(InstancedDraw{ProgramKind::MonochromeSprites, 256, 1,
                                                            second.texture_id})));
}

TEST(FramePlan, PathsOfOneOrderGetASpriteEachAndMixedOrdersOneCoveringSprite) {
  FramePlanner planner;
  // Hands the planner a path batch directly, without a Scene, so that the orders set by hand below
  // are the ones it sees. The batch is chosen by its position in the variant, so index 2 must stay
  // the span of paths.
  const auto sprites = [&](std::span<const Path> paths) {
    planner.reset(1 << 20, true);
    EXPECT_TRUE(planner.add(SceneBatch(std::in_place_index<2>, paths)));
    // The reference points into the planner's steps and is used only before the next reset.
    const auto& step = std::get<PathDraw>(planner.steps().back());
    std::vector<ScaledBounds> bounds;
    for (std::uint32_t index = 0; index < step.sprites; ++index) {
      bounds.push_back(
          record_at<PathSprite>(planner.instance_bytes(), step.sprites_offset + index * sizeof(PathSprite)).bounds);
    }
    return bounds;
  };

  // The second path's mask cuts it to its left half.
  std::vector<Path> paths = {triangle(0, 0, 10), triangle(20, 0, 10, ContentMask{rect(0, 0, 25, 100)})};
  paths[0].order = paths[1].order = 3;
  // With equal orders each path keeps its own sprite, cut to its mask: the second spans x = 20 to
  // 30, the mask ends at 25, and a width of 5 is left.
  EXPECT_THAT(sprites(paths), ::testing::ElementsAre(rect(0, 0, 10, 10), rect(20, 0, 5, 10)));

  paths[1].order = 4;
  // One sprite now covers the union of the clipped bounds: x = 0 to 10 joined with 20 to 25 gives
  // 0 to 25. Had the mask been ignored, the width would be 30.
  EXPECT_THAT(sprites(paths), ::testing::ElementsAre(rect(0, 0, 25, 10)));
}

TEST(FramePlan, PathVerticesCarryTheirPathsFillAndClippedBounds) {
  Scene scene;
  scene.insert_primitive(triangle(0, 0, 10, ContentMask{rect(0, 0, 6, 100)}));
  scene.finish();
  FramePlanner planner;
  ASSERT_TRUE(plan(scene, planner));
  // std::get throws if the step is of another kind, so a wrong plan fails here instead of being
  // misread.
  const auto& draw = std::get<PathDraw>(planner.steps()[0]);
  EXPECT_EQ(draw.vertices_offset, 0u);
  EXPECT_EQ(draw.vertices, 3u);
  EXPECT_EQ(draw.sprites_offset, 768u);  // 3 × 172 bytes, aligned
  const Path& path = scene.paths()[0];
  for (std::size_t index = 0; index < 3; ++index) {
    const auto vertex = record_at<PathRasterizationVertex>(planner.instance_bytes(),
                                                           index * sizeof(PathRasterizationVertex));
    // The positions are copied unclipped. Clipping shows only in the bounds repeated on each
    // vertex, where the mask cuts the width from 10 to 6.
    EXPECT_EQ(vertex.xy_position, path.vertices[index].xy_position);
    EXPECT_EQ(vertex.st_position, path.vertices[index].st_position);
    EXPECT_EQ(vertex.fill, path.color);
    EXPECT_EQ(vertex.bounds, rect(0, 0, 6, 10));
  }
}

// The two quads share a place with the triangle between them, which gives three batches: quad,
// path, quad.
TEST(FramePlan, PathsWithoutAnIntermediateTargetOrWithoutPathsAreSkipped) {
  Scene scene;
  scene.insert_primitive(solid_quad(rect(0, 0, 10, 10), rgba(1, 0, 0)));
  scene.insert_primitive(triangle(0, 0, 10));
  scene.insert_primitive(solid_quad(rect(0, 0, 10, 10), rgba(0, 0, 1)));
  scene.finish();
  FramePlanner planner;
  // A zero drawable has no intermediate target: the path batch is left out,
  // whatever the buffer's size, and the quads around it still draw.
  ASSERT_TRUE(plan(scene, planner, 1024, false));
  // The path would not have fitted: its vertices would fill bytes 256 to 772, and its sprite would
  // start at 1024, the end of the buffer. The quads stay two draws in two blocks, even with
  // nothing drawn between them.
  EXPECT_THAT(planner.steps(), ::testing::ElementsAre(DrawStep(InstancedDraw{ProgramKind::SolidQuads, 0, 1}),
                                                      DrawStep(InstancedDraw{ProgramKind::SolidQuads, 256, 1})));

  planner.reset(1024, true);
  // An empty batch succeeds and leaves neither a step nor bytes, even though a path target is
  // present.
  EXPECT_TRUE(planner.add(SceneBatch(std::in_place_index<2>, std::span<const Path>())));
  EXPECT_TRUE(planner.steps().empty());
  EXPECT_TRUE(planner.instance_bytes().empty());
}

// The red given to solid_quad is replaced by the fill passed in.
Quad filled_quad(float x, const Fill& fill) {
  Quad quad = solid_quad(rect(x, 0, 8, 8), rgba(1, 0, 0));
  quad.fill = fill;
  return quad;
}

// One block for the batch; consecutive quads of one colour share the solid
// program's draw, and every other fill, or a dashed border, goes to the
// general program, in the batch's order.
TEST(FramePlan, QuadsAreDrawnInRunsOfTheProgramTheirFillAndBorderNeed) {
  const Fill solid = Fill::from(rgba(0, 0, 1));
  const Fill linear =
      Fill::from(LinearGradient{90.0f, ColorSpace::Srgb, {{{0.0f, rgba(1, 0, 0)}, {1.0f, rgba(0, 0, 1)}}}});
  const Fill radial = Fill::from(RadialGradient{ColorSpace::Oklab, {{{0.0f, rgba(1, 0, 0)}, {1.0f, rgba(0, 0, 1)}}},
                                                RadialGradientShape::Circle});
  const Fill slashes = Fill::from(SlashPattern{rgba(0, 1, 0), 2.0f});
  Scene scene;
  Quad dashed = filled_quad(0, solid);
  dashed.border_widths = {ScaledPixels(1), ScaledPixels(1), ScaledPixels(1), ScaledPixels(1)};
  dashed.border_style = static_cast<std::uint32_t>(zuda::style::BorderStyle::Dashed);
  // Differs from the dashed quad in border style alone, which shows that a solid border can stay
  // with the solid program while a dashed one cannot.
  Quad bordered = dashed;
  bordered.border_style = static_cast<std::uint32_t>(zuda::style::BorderStyle::Solid);
  // All eight lie on the same spot, so their order matters. The runs are solid and bordered (2),
  // then linear, radial, slashes and dashed (4), then solid (1), then linear (1).
  const Quad quads[] = {filled_quad(0, solid), bordered,   filled_quad(0, linear), filled_quad(0, radial),
                        filled_quad(0, slashes), dashed,   filled_quad(0, solid),  filled_quad(0, linear)};
  for (Quad quad : quads) scene.insert_primitive(quad);
  scene.finish();
  FramePlanner planner;
  ASSERT_TRUE(plan(scene, planner));
  constexpr std::size_t kQuad = sizeof(Quad);
  // Runs follow each other without padding, so each offset is the number of quads before it times
  // the record size: 0, 2, 6 and 7.
  EXPECT_THAT(planner.steps(), ::testing::ElementsAre(DrawStep(InstancedDraw{ProgramKind::SolidQuads, 0, 2}),
                                                      DrawStep(InstancedDraw{ProgramKind::Quads, 2 * kQuad, 4}),
                                                      DrawStep(InstancedDraw{ProgramKind::SolidQuads, 6 * kQuad, 1}),
                                                      DrawStep(InstancedDraw{ProgramKind::Quads, 7 * kQuad, 1})));

  // Drawn in part, the runs are those of the quads kept: with the gradient
  // left out, the solid quads around it are one draw, in a block after the
  // shadow's.
  Scene shadowed;
  shadowed.insert_primitive(shadow(rect(0, 0, 4, 4)));
  shadowed.insert_primitive(filled_quad(0, solid));
  // At x = 100 it lies outside the 16-pixel damage below, while the quads at 0 and 4 lie inside.
  shadowed.insert_primitive(filled_quad(100, linear));
  shadowed.insert_primitive(filled_quad(4, solid));
  shadowed.finish();
  const Damage corner{false, {DeviceRect{{geometry::DevicePixels(0), geometry::DevicePixels(0)},
                                         {geometry::DevicePixels(16), geometry::DevicePixels(16)}}}};
  planner.reset(1 << 20, true, corner);
  ASSERT_TRUE(plan_scene(shadowed, planner));
  EXPECT_THAT(planner.steps(), ::testing::ElementsAre(DrawStep(InstancedDraw{ProgramKind::Shadows, 0, 1}),
                                                      DrawStep(InstancedDraw{ProgramKind::SolidQuads, 256, 2})));
  // The kept quads are packed together: the third quad of the scene sits right behind the first.
  EXPECT_EQ(record_at<Quad>(planner.instance_bytes(), 256 + kQuad), shadowed.quads()[2]);
}

TEST(FramePlan, SurfacesTakeABlockAndADrawEach) {
  // Four bytes in the first plane are one for each of the 2 × 2 pixels; the two in the second are
  // one pair for the whole block.
  const auto frame = YCbCrFrame::from_planes({geometry::DevicePixels(2), geometry::DevicePixels(2)},
                                             std::vector<std::uint8_t>(4), std::vector<std::uint8_t>(2))
                         .value();
  Scene scene;
  scene.insert_primitive(PaintSurface(rect(0, 0, 4, 4), kNoClip, frame));
  scene.insert_primitive(PaintSurface(rect(8, 0, 4, 4), ContentMask{rect(8, 0, 2, 4)}, frame));
  scene.finish();
  FramePlanner planner;
  ASSERT_TRUE(plan(scene, planner));
  // The steps point at the scene's own surfaces, so the scene must outlive them.
  EXPECT_THAT(planner.steps(), ::testing::ElementsAre(DrawStep(SurfaceDraw{0, &scene.surfaces()[0]}),
                                                      DrawStep(SurfaceDraw{256, &scene.surfaces()[1]})));
  const auto second = record_at<SurfaceBounds>(planner.instance_bytes(), 256);
  // Bounds and mask are passed on separately and uncut, unlike the sprites of paths, whose bounds
  // are already clipped.
  EXPECT_EQ(second.bounds, rect(8, 0, 4, 4));
  EXPECT_EQ(second.content_mask.bounds, rect(8, 0, 2, 4));
  EXPECT_EQ(planner.instance_bytes().size(), 256 + sizeof(SurfaceBounds));
}

// A frame drawn in part: the damaged area is the 32-pixel tile at (64, 64).
TEST(FramePlan, AFrameDrawnInPartPlansWhatCanTintItsDamageAndNothingElse) {
  // The tile covers 64 up to 96 on both axes; the distances below are measured from those edges.
  const Damage tile{false, {DeviceRect{{geometry::DevicePixels(64), geometry::DevicePixels(64)},
                                       {geometry::DevicePixels(32), geometry::DevicePixels(32)}}}};
  // It starts at x = 100, 4 pixels right of the tile, so a reach of 7 brings it to 93.
  Shadow blurred_from_outside = shadow(rect(100, 64, 10, 10));
  blurred_from_outside.blur_radius = ScaledPixels(4);  // reaches 7 pixels out
  Underline wave;
  // Its top edge is 2 pixels below the tile, the same gap at which a plain quad is left out.
  wave.bounds = rect(64, 98, 20, 2);  // a wave swings up into the tile
  wave.content_mask = kNoClip;
  wave.wavy = 1;
  wave.thickness = ScaledPixels(1);
  // The translation takes 0 to 8 to 70 to 78 on both axes, so testing the bounds alone would drop
  // it.
  MonochromeSprite turned = testing::glyph_sprite(rect(0, 0, 8, 8), rgba(0, 0, 0), AtlasTile{});
  turned.transformation.translation = {70, 70};  // drawn inside, though its bounds lie outside
  const auto frame = YCbCrFrame::from_planes({geometry::DevicePixels(2), geometry::DevicePixels(2)},
                                             std::vector<std::uint8_t>(4), std::vector<std::uint8_t>(2))
                         .value();

  struct Case {
    const char* name;
    Primitive primitive;
    bool planned;
  };
  // The two near misses bracket the allowance for anti-aliasing: a left edge at 96.5 still counts
  // and one at 98 does not. The masked quad spans 60 to 100, but its mask ends at 50, so none of
  // it can show in the tile.
  const Case cases[] = {
      {"a quad inside", solid_quad(rect(70, 70, 4, 4), rgba(1, 0, 0)), true},
      {"a quad far away", solid_quad(rect(300, 300, 4, 4), rgba(1, 0, 0)), false},
      {"a quad half a pixel off, its edge anti-aliased in", solid_quad(rect(96.5f, 70, 4, 4), rgba(1, 0, 0)), true},
      {"a quad two pixels off", solid_quad(rect(98, 70, 4, 4), rgba(1, 0, 0)), false},
      {"a quad over it, masked away",
       solid_quad(rect(60, 60, 40, 40), rgba(1, 0, 0), ContentMask{rect(0, 0, 50, 50)}), false},
      {"a shadow outside whose blur reaches in", blurred_from_outside, true},
      {"an underline below whose wave reaches in", wave, true},
      {"a sprite moved in by its transformation", turned, true},
      {"a sprite outside", testing::glyph_sprite(rect(0, 0, 8, 8), rgba(0, 0, 0), AtlasTile{}), false},
      {"a path inside", triangle(66, 66, 10), true},
      {"a path outside", triangle(0, 0, 10), false},
      {"a surface outside (its tiles always count as changed)", PaintSurface(rect(300, 300, 4, 4), kNoClip, frame),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new scene and planner for each row make the step count that row's alone. A planned path
    // counts as one step too, since its vertices and sprites share a draw.
    Scene scene;
    scene.insert_primitive(c.primitive);
    scene.finish();
    FramePlanner planner;
    planner.reset(1 << 20, true, tile);
    ASSERT_TRUE(plan_scene(scene, planner));
    EXPECT_EQ(planner.steps().size(), c.planned ? 1u : 0u);
  }
}

TEST(FramePlan, AFrameDrawnInPartKeepsTheDrawOrderOfWhatItPlans) {
  // Two separate tiles, x = 0 to 32 and 64 to 96, so the quads at 10 and 70 are kept and those at
  // 40 and 100 dropped.
  const Damage tiles{false,
                     {DeviceRect{{geometry::DevicePixels(0), geometry::DevicePixels(0)},
                                 {geometry::DevicePixels(32), geometry::DevicePixels(32)}},
                      DeviceRect{{geometry::DevicePixels(64), geometry::DevicePixels(0)},
                                 {geometry::DevicePixels(32), geometry::DevicePixels(32)}}}};
  Scene scene;
  for (int index = 0; index < 4; ++index) {  // quads at x = 10, 40, 70, 100
    scene.insert_primitive(solid_quad(rect(10.0f + 30.0f * static_cast<float>(index), 10, 5, 5), rgba(1, 0, 0)));
  }
  scene.insert_primitive(shadow(rect(11, 11, 3, 3)));                   // over the first
  scene.insert_primitive(solid_quad(rect(12, 12, 5, 5), rgba(0, 0, 1)));  // over that: a later batch
  scene.finish();

  FramePlanner planner;
  planner.reset(1 << 20, true, tiles);
  ASSERT_TRUE(plan_scene(scene, planner));
  const auto steps = planner.steps();
  // The shadow has to stay between the quads below and above it, so the two quad batches cannot
  // become one draw.
  ASSERT_EQ(steps.size(), 3u);
  const auto& below = std::get<InstancedDraw>(steps[0]);
  EXPECT_EQ(std::get<InstancedDraw>(steps[1]).program, ProgramKind::Shadows);
  const auto& above = std::get<InstancedDraw>(steps[2]);
  EXPECT_EQ(below.instances, 2u);
  EXPECT_EQ(record_at<Quad>(planner.instance_bytes(), below.offset), scene.quads()[0]);
  // Record 1 of the block is quad 2 of the scene, because the dropped quad leaves no gap.
  EXPECT_EQ(record_at<Quad>(planner.instance_bytes(), below.offset + sizeof(Quad)), scene.quads()[2]);
  EXPECT_EQ(above.instances, 1u);
  // Leaving out quads must not upset the alignment of a later block.
  EXPECT_EQ(above.offset % kInstanceAlignment, 0u);
  EXPECT_EQ(record_at<Quad>(planner.instance_bytes(), above.offset), scene.quads()[4]);
}

}  // namespace
}  // namespace zuda_gl
