/*
 * Checks how a scene turns inserted primitives into per-kind lists and a running record of paint
 * operations. Insertion clips a primitive to its content mask, drops it if nothing is left, and
 * otherwise gives it one order above the highest it overlaps, or the open layer's order. Replay
 * copies a range of those operations into another scene, where orders are worked out anew, and
 * finish sorts the lists. The tests read results back through quad_orders and operations; the
 * death tests cover calls that must stop the program.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "zuda/scene/scene.h"

namespace zuda::scene {
namespace {

using geometry::ScaledPixels;

// Takes an origin and a size, not two corners: rect(10, 40, 20, 10) covers x 10..30 and y 40..50.
ScaledBounds rect(float x, float y, float width, float height) {
  return {{ScaledPixels(x), ScaledPixels(y)}, {ScaledPixels(width), ScaledPixels(height)}};
}

const ContentMask kWindow{rect(0, 0, 1000, 1000)};

Quad quad(ScaledBounds bounds, ContentMask mask = kWindow) {
  Quad quad;
  quad.bounds = bounds;
  quad.content_mask = mask;
  return quad;
}

MonochromeSprite glyph(ScaledBounds bounds, std::uint32_t tile_id) {
  MonochromeSprite sprite;
  sprite.bounds = bounds;
  sprite.content_mask = kWindow;
  sprite.tile.tile_id = TileId{tile_id};
  return sprite;
}

// A 2 x 2 frame takes 4 bytes in the first plane, one per pixel, and 2 in the second. The contents
// are zero; the tests look at who holds the frame and how it is ordered.
std::shared_ptr<const YCbCrFrame> video_frame() {
  return YCbCrFrame::from_planes({geometry::DevicePixels(2), geometry::DevicePixels(2)}, std::vector<std::uint8_t>(4),
                                 std::vector<std::uint8_t>(2))
      .value();
}

// Follows the list, which is in insertion order until finish sorts it.
std::vector<std::uint32_t> quad_orders(const Scene& scene) {
  std::vector<std::uint32_t> orders;
  for (const Quad& quad : scene.quads()) orders.push_back(quad.order);
  return orders;
}

// What the scene recorded, one word per operation: the order of a primitive,
// "[" for a layer start, "]" for a layer end, "s" for a scrolled layer's mark.
std::string operations(const Scene& scene) {
  std::string text;
  for (const PaintOperation& operation : scene.paint_operations()) {
    if (!text.empty()) text += ' ';
    if (const auto* primitive = std::get_if<Primitive>(&operation)) {
      text += std::to_string(std::visit([](const auto& record) { return record.order; }, *primitive));
    } else if (std::holds_alternative<ScrolledLayer>(operation)) {
      text += "s";
    } else {
      // Whatever is not a primitive, a mark or a layer start prints as a layer end, so a new kind
      // of operation would need its own branch to be told apart.
      text += std::holds_alternative<LayerStart>(operation) ? "[" : "]";
    }
  }
  return text;
}

// In each case bounds and mask have no area in common. Sharing an edge is not enough: the quad
// over x 0..100 and the mask from x 100 meet in a strip of zero width.
TEST(Scene, DropsAPrimitiveWithNothingLeftInsideItsMask) {
  const struct {
    const char* name;
    Quad quad;
  } cases[] = {
      {"outside the mask", quad(rect(10, 10, 5, 5), ContentMask{rect(100, 100, 50, 50)})},
      {"touching the mask's edge", quad(rect(0, 0, 100, 10), ContentMask{rect(100, 0, 50, 50)})},
      {"zero width", quad(rect(10, 10, 0, 5))},
      {"zero height", quad(rect(10, 10, 5, 0))},
      {"negative width", quad(rect(10, 10, -5, 5))},
      {"an empty mask", quad(rect(10, 10, 5, 5), ContentMask{rect(12, 12, 0, 0)})},
  };
  for (const auto& c : cases) {
    Scene scene;
    scene.insert_primitive(quad(rect(0, 0, 500, 500)));
    scene.insert_primitive(c.quad);
    EXPECT_EQ(scene.quads().size(), 1u) << c.name;
    EXPECT_EQ(scene.paint_operations().size(), 1u) << c.name;
    // No order was taken for it: one more over everything still gets 2.
    scene.insert_primitive(quad(rect(0, 0, 1000, 1000)));
    EXPECT_EQ(quad_orders(scene), (std::vector<std::uint32_t>{1, 2})) << c.name;
  }
}

// An order is one above the highest already given to anything the clipped bounds overlap, or 1
// with nothing below. In the masked case the second quad spans x 5..25 but is cut to 10..25, so it
// merely touches the first one's 0..10 and gets 1 again.
TEST(Scene, OrdersFollowWhatTheClippedBoundsOverlap) {
  const struct {
    const char* name;
    std::vector<Quad> quads;
    std::vector<std::uint32_t> orders;
  } cases[] = {
      {"first", {quad(rect(0, 0, 10, 10))}, {1}},
      {"disjoint", {quad(rect(0, 0, 10, 10)), quad(rect(20, 0, 10, 10))}, {1, 1}},
      {"over a stack of five",
       {quad(rect(0, 0, 10, 10)), quad(rect(0, 0, 10, 10)), quad(rect(0, 0, 10, 10)), quad(rect(0, 0, 10, 10)),
        quad(rect(0, 0, 10, 10)), quad(rect(5, 5, 10, 10))},
       {1, 2, 3, 4, 5, 6}},
      // The second quad reaches over the first, but its mask cuts that part away.
      {"overlapping only outside the mask",
       {quad(rect(0, 0, 10, 10)), quad(rect(5, 0, 20, 10), ContentMask{rect(10, 0, 100, 100)})},
       {1, 1}},
  };
  for (const auto& c : cases) {
    Scene scene;
    for (const Quad& q : c.quads) scene.insert_primitive(q);
    EXPECT_EQ(quad_orders(scene), c.orders) << c.name;
  }
}

// The kept primitives share the strip y 0..2, so each lies over those before it and the orders
// rise by one per insertion, whatever the kind.
TEST(Scene, EveryKindIsClippedOrderedAndListed) {
  Scene scene;
  Shadow shadow;
  shadow.bounds = rect(0, 0, 10, 10);
  shadow.content_mask = kWindow;
  Underline underline;
  underline.bounds = rect(0, 0, 10, 2);
  underline.content_mask = kWindow;
  PolychromeSprite image;
  image.bounds = rect(0, 0, 10, 10);
  image.content_mask = kWindow;
  Path path;
  path.bounds = rect(0, 0, 10, 10);
  path.content_mask = kWindow;
  path.vertices = {{{ScaledPixels(0), ScaledPixels(0)}, {0, 0}}};
  Path clipped_path = path;
  // The path covers 0..10 and this mask starts at 50, so it is dropped. Inserting it before the
  // kept paths shows that a dropped path uses up no index.
  clipped_path.content_mask = ContentMask{rect(50, 50, 10, 10)};

  scene.insert_primitive(shadow);
  scene.insert_primitive(quad(rect(0, 0, 10, 10)));
  scene.insert_primitive(clipped_path);
  scene.insert_primitive(path);
  scene.insert_primitive(path);
  scene.insert_primitive(underline);
  scene.insert_primitive(glyph(rect(0, 0, 10, 10), 0));
  scene.insert_primitive(image);
  scene.insert_primitive(PaintSurface(rect(0, 0, 10, 10), kWindow, video_frame()));

  EXPECT_EQ(operations(scene), "1 2 3 4 5 6 7 8");
  ASSERT_EQ(scene.paths().size(), 2u);
  // A path's index is its place in the path list when it was inserted.
  EXPECT_EQ(scene.paths()[0].index, 0u);
  EXPECT_EQ(scene.paths()[1].index, 1u);
  EXPECT_EQ(scene.paths()[1].vertices, path.vertices);
  EXPECT_EQ(scene.shadows().size() + scene.quads().size() + scene.underlines().size() +
                scene.monochrome_sprites().size() + scene.polychrome_sprites().size() + scene.surfaces().size(),
            6u);
  EXPECT_EQ(scene.surfaces()[0].order, 8u);
}

// push_layer takes an order as a primitive with those bounds would, and whatever is inserted until
// the matching end_layer gets that order. Layers nest: ending the inner one brings back the outer
// one's order.
TEST(Scene, ALayerDrawsAtOneOrder) {
  Scene scene;
  scene.insert_primitive(quad(rect(0, 0, 100, 100)));  // 1
  scene.push_layer(rect(0, 0, 50, 50));                 // 2
  scene.insert_primitive(quad(rect(0, 0, 10, 10)));
  scene.insert_primitive(quad(rect(0, 0, 10, 10)));  // overlaps its neighbour: still the layer's order
  scene.insert_primitive(quad(rect(600, 600, 10, 10)));  // outside the layer's bounds: still its order
  scene.push_layer(rect(0, 0, 20, 20));                  // 3
  scene.insert_primitive(quad(rect(5, 5, 10, 10)));     // the innermost layer's order
  scene.end_layer();
  scene.insert_primitive(quad(rect(5, 5, 10, 10)));  // back in the outer layer
  scene.end_layer();
  // Ordered against the layer's bounds only: what was painted inside was never entered.
  scene.insert_primitive(quad(rect(600, 600, 10, 10)));
  // Covers 10..30, which meets the first quad (1), the outer layer's 0..50 (2) and the inner
  // layer's 0..20 (3), hence 4.
  scene.insert_primitive(quad(rect(10, 10, 20, 20)));

  EXPECT_EQ(quad_orders(scene), (std::vector<std::uint32_t>{1, 2, 2, 2, 3, 2, 1, 4}));
  EXPECT_EQ(operations(scene), "1 [ 2 2 2 [ 3 ] 2 ] 1 4");
  EXPECT_EQ(std::get<LayerStart>(scene.paint_operations()[1]).bounds, rect(0, 0, 50, 50));
}

// An unmatched end also arises when a replayed range begins after a layer's start but includes its
// end. The quad that follows is ordered as usual.
TEST(Scene, ALayerEndWithoutALayerIsRecordedAndReplayed) {
  Scene previous;
  previous.end_layer();
  previous.insert_primitive(quad(rect(0, 0, 10, 10)));
  EXPECT_EQ(operations(previous), "] 1");

  Scene next;
  next.replay({0, 2}, previous);
  EXPECT_EQ(operations(next), "] 1");
}

TEST(Scene, AScrolledLayersMarkIsReplayedWithWhatItMarksAndClearedWithTheScene) {
  const ScrolledLayer lane{7, rect(0, 20, 100, 60), {geometry::ScaledPixels(0), geometry::ScaledPixels(-140)}};
  Scene previous;
  previous.mark_scrolled(lane);
  // Zero width, so no mark is recorded. The range replayed below therefore holds the lane's mark
  // and the quad, and the mark uses up no order: the quad still gets 1.
  previous.mark_scrolled({8, rect(0, 20, 0, 60), {}});  // nothing shows through its clip
  previous.insert_primitive(quad(rect(0, 20, 10, 10), ContentMask{rect(0, 20, 100, 60)}));
  EXPECT_EQ(operations(previous), "s 1");

  Scene next;
  next.replay({0, 2}, previous);
  EXPECT_EQ(operations(next), "s 1");
  EXPECT_EQ(next.scrolled_layers().size(), 1u);
  EXPECT_EQ(next.scrolled_layers().front(), lane);
  next.clear();
  EXPECT_TRUE(next.scrolled_layers().empty());
}

TEST(Scene, ReplayClipsAndOrdersAfresh) {
  // By index, the operations become 0 and 1 for the quads, 2 for the layer start, 3 for its quad,
  // 4 for the layer end and 5 for the surface.
  Scene previous;
  previous.insert_primitive(quad(rect(0, 0, 10, 10)));  // 1
  previous.insert_primitive(quad(rect(0, 0, 10, 10)));  // 2
  previous.push_layer(rect(100, 100, 50, 50));           // 1
  previous.insert_primitive(quad(rect(100, 100, 10, 10)));
  previous.end_layer();
  auto frame = video_frame();
  previous.insert_primitive(PaintSurface(rect(0, 0, 10, 10), kWindow, frame));  // 3
  ASSERT_EQ(operations(previous), "1 2 [ 1 ] 3");

  Scene next;
  next.insert_primitive(quad(rect(0, 0, 1000, 1000)));  // 1: everything replayed now lies on it
  // A range excludes its end, so this one and the next are empty and add nothing.
  next.replay({0, 0}, previous);
  next.replay({5, 5}, previous);
  EXPECT_EQ(operations(next), "1");

  // The quad lies on the big one and gets 2. The layer, at 1 before, rises to 2 for the same
  // reason, and the surface lies over the quad at 2 and gets 3.
  next.replay({1, 6}, previous);
  EXPECT_EQ(operations(next), "1 2 [ 2 ] 3");
  // Apart from the order the records are copied as they were; the surface shares the frame.
  EXPECT_EQ(next.quads()[1].bounds, previous.quads()[1].bounds);
  EXPECT_EQ(next.surfaces()[0].frame, frame);
  EXPECT_EQ(frame.use_count(), 5);  // here, both scenes' lists and operations

  previous.clear();
  next.clear();
  EXPECT_EQ(frame.use_count(), 1);
}

// A list's clip at 0..100 and output moved 30 down inside it: an edge the
// clip set stays the clip's, one set inside the output moves with it.
TEST(Scene, AMovedReplayMovesEveryRecordAndTakesTheMasksUnderTheNewClip) {
  const ScaledBounds list = rect(0, 0, 100, 100);
  const geometry::Move<ScaledPixels> move{{ScaledPixels(0), ScaledPixels(30)}, list, list};
  Scene previous;
  previous.insert_primitive(quad(rect(10, 10, 20, 20), ContentMask{list}));
  previous.insert_primitive(quad(rect(10, 10, 20, 20), ContentMask{rect(5, 5, 40, 40)}));
  previous.push_layer(rect(10, 40, 20, 10));
  Path path;
  path.bounds = rect(10, 40, 10, 10);
  path.content_mask = ContentMask{list};
  path.vertices = {{.xy_position = {ScaledPixels(10), ScaledPixels(40)}, .st_position = {}}};
  previous.insert_primitive(path);
  previous.end_layer();
  // The lowest record ends at y 50, which becomes 80, so nothing crosses the clip's 0..100 before
  // or after the move.
  ASSERT_TRUE(previous.keeps_whole({0, 5}, move));

  Scene next;
  next.replay({0, 5}, previous, move);
  ASSERT_EQ(operations(next), "1 2 [ 1 ]");
  EXPECT_EQ(next.quads()[0].bounds, rect(10, 40, 20, 20));
  // Simply shifted, this mask would cover y 30..130. Its edges are the old clip's, so it takes the
  // new clip's edges instead.
  EXPECT_EQ(next.quads()[0].content_mask.bounds, list);
  EXPECT_EQ(next.quads()[1].content_mask.bounds, rect(5, 35, 40, 40));
  EXPECT_EQ(next.paths()[0].bounds, rect(10, 70, 10, 10));
  // Vertices hold their own positions beside the bounds, so they need the same shift of 30 or the
  // shape would part from its bounds.
  EXPECT_EQ(next.paths()[0].vertices[0].xy_position.y, ScaledPixels(70));
  EXPECT_EQ(std::get<LayerStart>(next.paint_operations()[2]).bounds, rect(10, 70, 20, 10));
}

// Output that the old clip cut (or culled), that the new one cuts, or whose
// place a transformation holds does not show the same moved.
TEST(Scene, OutputCutByEitherClipOrTransformedIsNotKeptWholeWhenMoved) {
  const ScaledBounds list = rect(0, 0, 100, 100);
  const geometry::Move<ScaledPixels> down{{ScaledPixels(0), ScaledPixels(30)}, list, list};
  // With a clip of 0..100 and a move of 30 down: y 0..70 becomes 30..100, which reaches the edge
  // but still fits. y -10..10 would fit once moved, but was already cut at 0. y 60..80 becomes
  // 90..110 and is cut at 100. The rotated icon fits both times and is refused for its
  // transformation alone.
  struct Case {
    const char* what;
    ScaledBounds bounds;
    bool transformed;
    bool kept;
  } cases[] = {
      {"inside before and after", rect(0, 0, 100, 70), false, true},
      {"cut by the old clip", rect(0, -10, 10, 20), false, false},
      {"cut by the new clip", rect(0, 60, 10, 20), false, false},
      {"a rotated icon", rect(10, 10, 10, 10), true, false},
  };
  for (const Case& each : cases) {
    MonochromeSprite sprite = glyph(each.bounds, 1);
    if (each.transformed) sprite.transformation = Transformation{}.rotate(1.0f);
    Scene scene;
    // The layer's own bounds go from y 0..10 to 30..40, inside the clip both times, so the answer
    // turns on the sprite.
    scene.push_layer(rect(0, 0, 10, 10));
    scene.insert_primitive(sprite);
    scene.end_layer();
    EXPECT_EQ(scene.keeps_whole({0, 3}, down), each.kept) << each.what;
  }
}

// GoogleTest runs suites whose names end in DeathTest first. The statement under EXPECT_DEATH runs
// in a child process, so the first stop leaves next as it was for the second.
TEST(SceneDeathTest, ReplayOutsideThePreviousSceneStops) {
  Scene previous;
  previous.insert_primitive(quad(rect(0, 0, 10, 10)));
  previous.insert_primitive(quad(rect(0, 0, 10, 10)));
  Scene next;
  EXPECT_DEATH(next.replay({1, 3}, previous), "replay of paint operations 1..3 is outside the previous scene's 2");
  EXPECT_DEATH(next.replay({2, 1}, previous), "replay of paint operations 2..1");
}

TEST(SceneDeathTest, ASurfaceWithoutAFrameStops) {
  EXPECT_DEATH(PaintSurface(rect(0, 0, 10, 10), kWindow, nullptr), "Attempted to create a NULL object.");
  PaintSurface surface(rect(0, 0, 10, 10), kWindow, video_frame());
  // Moving leaves the source's shared pointer null. That gets a surface without a frame past the
  // constructor's check, so insertion has to check again.
  PaintSurface moved = std::move(surface);
  Scene scene;
  EXPECT_DEATH(scene.insert_primitive(surface), "Attempted to create a NULL object.");
}

// Quads of equal order must keep their insertion order, because overlapping quads inside one layer
// share an order. Sprites of equal order are arranged by tile id instead.
TEST(Scene, FinishSortsByOrderSpritesThenByTile) {
  Scene scene;
  scene.insert_primitive(quad(rect(0, 0, 100, 100)));  // 1
  scene.insert_primitive(quad(rect(50, 0, 10, 10)));   // 2, first of order 2
  scene.insert_primitive(quad(rect(0, 200, 10, 10)));  // 1
  scene.insert_primitive(quad(rect(0, 0, 10, 10)));    // 2, second of order 2
  scene.insert_primitive(glyph(rect(0, 0, 10, 10), 7));    // 3
  scene.insert_primitive(glyph(rect(300, 0, 10, 10), 9));  // 1
  scene.insert_primitive(glyph(rect(400, 0, 10, 10), 4));  // 1
  scene.finish();

  std::vector<std::string> quads;
  for (const Quad& quad : scene.quads()) {
    quads.push_back(std::to_string(quad.order) + "@" + std::to_string(static_cast<int>(quad.bounds.origin.x.value)) +
                    "," + std::to_string(static_cast<int>(quad.bounds.origin.y.value)));
  }
  // The quad at x 50 stays ahead of the one at x 0 because it was inserted first; the positions
  // are in the text to make such ties visible.
  EXPECT_EQ(quads, (std::vector<std::string>{"1@0,0", "1@0,200", "2@50,0", "2@0,0"}));

  std::vector<std::pair<std::uint32_t, std::uint32_t>> sprites;
  for (const MonochromeSprite& sprite : scene.monochrome_sprites()) sprites.emplace_back(sprite.order, sprite.tile.tile_id._0);
  // Tile 4 was inserted after tile 9 at the same order and now precedes it. Tile 7 stays last,
  // since the order counts before the tile.
  EXPECT_EQ(sprites, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 4}, {1, 9}, {3, 7}}));

  // Painted in draw order already, but not by tile within an order.
  Scene in_order;
  in_order.insert_primitive(glyph(rect(0, 0, 10, 10), 9));    // 1
  in_order.insert_primitive(glyph(rect(300, 0, 10, 10), 4));  // 1
  in_order.insert_primitive(glyph(rect(0, 0, 10, 10), 2));    // 2
  // Orders that already ascend are no reason to skip the sort: tiles 9 and 4 still have to change
  // places.
  in_order.finish();
  sprites.clear();
  for (const MonochromeSprite& sprite : in_order.monochrome_sprites()) {
    sprites.emplace_back(sprite.order, sprite.tile.tile_id._0);
  }
  EXPECT_EQ(sprites, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 4}, {1, 9}, {2, 2}}));
}

TEST(Scene, ClearStartsTheOrdersAgain) {
  Scene scene;
  scene.insert_primitive(quad(rect(0, 0, 10, 10)));
  // Left open on purpose, at order 2. Had it survived clear, both quads below would get 2; had the
  // old bounds survived, the first would get more than 1.
  scene.push_layer(rect(0, 0, 10, 10));
  scene.clear();
  EXPECT_TRUE(scene.paint_operations().empty());
  EXPECT_TRUE(scene.quads().empty());
  // The layer went too: the next quad is ordered, not given the layer's order.
  scene.insert_primitive(quad(rect(0, 0, 10, 10)));
  scene.insert_primitive(quad(rect(0, 0, 10, 10)));
  EXPECT_EQ(quad_orders(scene), (std::vector<std::uint32_t>{1, 2}));
}

}  // namespace
}  // namespace zuda::scene
