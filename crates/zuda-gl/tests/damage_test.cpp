/*
 * Checks which parts of a drawable have to be drawn again when a buffer still shows an earlier
 * frame. Scenes are reduced to TileSignatures, the earlier ones are handed to a DamageTracker with
 * presented, and damage then compares the next one with the frame the buffer's age points to. The
 * result is either full, or a list of rectangles that may come with a move of pixels already in
 * the buffer. The first tests use boxes on a plain page, where changes are found by tiles of 32
 * pixels; the last two scroll a lane.
 */
#include "zuda_gl/damage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gl_support.h"
#include "zuda_gl/testing/scene_builders.h"

namespace zuda_gl {
namespace {

using namespace zuda::scene;
using geometry::DevicePixels;
using testing::rect;
using testing::rgba;
using testing::solid_quad;

// 256 × 128 device pixels: 8 × 4 tiles of 32.
const geometry::Size<DevicePixels> kDamageDrawable = device_size(256, 128);

DeviceRect device_rect(int x, int y, int width, int height) {
  return {{DevicePixels(x), DevicePixels(y)}, {DevicePixels(width), DevicePixels(height)}};
}

TileSignatures signatures_of(std::vector<Primitive> primitives) {
  return TileSignatures::of(finished(std::move(primitives)), kDamageDrawable);
}

// The damage of `next` over a buffer that shows `shown`.
Damage damage_over(std::vector<Primitive> shown, std::vector<Primitive> next) {
  // Age 1 stands for a buffer that holds the frame presented last, here the only one.
  DamageTracker tracker;
  tracker.presented(signatures_of(std::move(shown)));
  return tracker.damage(signatures_of(std::move(next)), 1);
}

// Puts an opaque white quad over the whole drawable under the given primitives, which keep their
// order. It is the same in both scenes of a comparison, so it causes no damage itself.
std::vector<Primitive> page(std::vector<Primitive> over) {
  std::vector<Primitive> primitives{solid_quad(rect(0, 0, 256, 128), rgba(1, 1, 1))};
  for (Primitive& primitive : over) primitives.push_back(std::move(primitive));
  return primitives;
}

// The bounds given are the element's, without the blur, so whatever the damage covers beyond them
// comes from the blur radius.
Shadow blurred_shadow(const ScaledBounds& bounds, float blur) {
  Shadow shadow;
  shadow.blur_radius = geometry::ScaledPixels(blur);
  shadow.element_bounds = bounds;
  shadow.bounds = bounds;
  shadow.content_mask = testing::kNoClip;
  shadow.color = rgba(0, 0, 0, 0.5f);
  return shadow;
}

TEST(Damage, CoversTheTilesWhoseDrawnPrimitivesChanged) {
  // Expected rectangles are whole tiles. A box at 40..50 lies in column 1 and row 1, so its tile
  // starts at (32, 32); moved to x = 72 it lies in column 2, and the two tiles make one rectangle
  // 64 wide. The larger shadow spans y 48..58 and must damage rows 1 and 2, 32..96, which needs a
  // reach of more than 6 and at most 16 pixels. Three times half its blur of 8, that is 12, fits.
  const struct {
    const char* name;
    std::vector<Primitive> shown;
    std::vector<Primitive> next;
    std::vector<DeviceRect> expected;
  } cases[] = {
      {"the same scene", page({solid_quad(rect(40, 40, 10, 10), rgba(1, 0, 0))}),
       page({solid_quad(rect(40, 40, 10, 10), rgba(1, 0, 0))}), {}},
      {"a recoloured box: the tile under it",
       page({solid_quad(rect(40, 40, 10, 10), rgba(1, 0, 0))}), page({solid_quad(rect(40, 40, 10, 10), rgba(0, 1, 0))}),
       {device_rect(32, 32, 32, 32)}},
      {"a box moved into the next tile: both", page({solid_quad(rect(40, 40, 10, 10), rgba(1, 0, 0))}),
       page({solid_quad(rect(72, 40, 10, 10), rgba(1, 0, 0))}), {device_rect(32, 32, 64, 32)}},
      {"a box added before another: the other's later draw order changes nothing",
       page({solid_quad(rect(200, 80, 10, 10), rgba(0, 0, 1))}),
       page({solid_quad(rect(40, 40, 10, 10), rgba(1, 0, 0)), solid_quad(rect(200, 80, 10, 10), rgba(0, 0, 1))}),
       {device_rect(32, 32, 32, 32)}},
      {"a change wholly outside its content mask",
       page({solid_quad(rect(100, 40, 10, 10), rgba(1, 0, 0), {rect(0, 0, 60, 128)})}),
       page({solid_quad(rect(100, 40, 10, 10), rgba(0, 1, 0), {rect(0, 0, 60, 128)})}), {}},
      {"a shadow reaches past its bounds by three deviations of its blur",
       page({blurred_shadow(rect(96, 48, 10, 10), 4)}), page({blurred_shadow(rect(96, 48, 10, 10), 8)}),
       {device_rect(64, 32, 64, 64)}},
      {"changes in separate places: one rectangle each",
       page({solid_quad(rect(4, 4, 8, 8), rgba(1, 0, 0)), solid_quad(rect(200, 100, 8, 8), rgba(1, 0, 0))}),
       page({solid_quad(rect(4, 4, 8, 8), rgba(0, 1, 0)), solid_quad(rect(200, 100, 8, 8), rgba(0, 1, 0))}),
       {device_rect(0, 0, 32, 32), device_rect(192, 96, 32, 32)}},
      {"a column of changed tiles is one rectangle",
       page({solid_quad(rect(100, 10, 8, 100), rgba(1, 0, 0))}), page({solid_quad(rect(100, 10, 8, 100), rgba(0, 1, 0))}),
       {device_rect(96, 0, 32, 128)}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const Damage damage = damage_over(each.shown, each.next);
    EXPECT_FALSE(damage.full);
    // Compares the order as well: the rectangle at the top left is expected before the one at the
    // bottom right.
    EXPECT_EQ(damage.rects, each.expected);
  }
}

// A small box recoloured inside each of `tiles` (column, row): the scene
// before and after.
std::pair<std::vector<Primitive>, std::vector<Primitive>> recoloured(const std::vector<std::pair<int, int>>& tiles) {
  std::vector<Primitive> shown;
  std::vector<Primitive> next;
  for (const auto& [column, row] : tiles) {
    // The box takes up pixels 4 to 12 of its tile in both directions, far enough from the edges to
    // leave the neighbours alone. Tile (7, 3), for example, gets a box at (228, 100).
    const ScaledBounds box = rect(float(column * 32 + 4), float(row * 32 + 4), 8, 8);
    shown.push_back(solid_quad(box, rgba(1, 0, 0)));
    next.push_back(solid_quad(box, rgba(0, 0, 1)));
  }
  return {page(shown), page(next)};
}

TEST(Damage, TooManyPlacesAreJoinedWhereJoiningDrawsLeast) {
  std::vector<std::pair<int, int>> checkerboard;
  for (int column = 0; column < 8; ++column) {
    // Even columns take rows 0 and 2, odd ones rows 1 and 3: 16 of the 32 tiles, no two sharing an
    // edge.
    for (int row = column % 2; row < 4; row += 2) checkerboard.emplace_back(column, row);
  }
  // Joining is judged by the tiles it adds. In the first case (0, 0) and (2, 0) span three tiles,
  // one of them unchanged, while (0, 0) and (1, 1) would span four with two unchanged. In the
  // second, joining the two corners of one side adds two tiles, but joining the two at the top
  // would add six. That leaves 10 of 32 tiles to draw, so it does not become everything.
  const struct {
    const char* name;
    std::vector<std::pair<int, int>> tiles;
    std::vector<DeviceRect> expected;  // any order; none: everything
  } cases[] = {
      {"five places: the two nearest are joined, the rest stay apart",
       {{0, 0}, {2, 0}, {4, 0}, {6, 0}, {1, 1}},
       {device_rect(0, 0, 96, 32), device_rect(128, 0, 32, 32), device_rect(192, 0, 32, 32),
        device_rect(32, 32, 32, 32)}},
      {"small places in the corners and the middle do not become the window",
       {{0, 0}, {7, 0}, {0, 3}, {7, 3}, {3, 1}, {4, 2}},
       {device_rect(0, 0, 32, 128), device_rect(224, 0, 32, 128), device_rect(96, 32, 32, 32),
        device_rect(128, 64, 32, 32)}},
      {"half the tiles, a checkerboard: everything", checkerboard, {}},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const auto [shown, next] = recoloured(each.tiles);
    const Damage damage = damage_over(shown, next);
    // An empty expectation stands for full damage, where there are no rectangles to compare.
    if (each.expected.empty()) {
      EXPECT_TRUE(damage.full) << "the joined areas cover more than half of the drawable";
      continue;
    }
    ASSERT_FALSE(damage.full);
    EXPECT_THAT(damage.rects, ::testing::UnorderedElementsAreArray(each.expected));
  }
}

// Checks properties instead of fixed rectangles: there are no more than the limit, none overlap,
// and each changed tile is covered.
TEST(Damage, JoinedPlacesAreDisjointAndCoverEveryChange) {
  // The seed is fixed, so each run goes through the same 200 rounds and a failing one can be
  // repeated by its number.
  std::mt19937 random(128);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::pair<int, int>> tiles;
    for (int column = 0; column < 8; ++column) {
      for (int row = 0; row < 4; ++row) {
        // Picks about a quarter of the tiles, 8 of 32 on average, to get rounds with many places
        // to join that are not all full.
        if (random() % 4 == 0) tiles.emplace_back(column, row);
      }
    }
    const auto [shown, next] = recoloured(tiles);
    const Damage damage = damage_over(shown, next);
    // Full damage draws everything, so nothing is left to check in this round.
    if (damage.full) continue;
    ASSERT_LE(damage.rects.size(), DamageTracker::kMaxRects);
    for (std::size_t a = 0; a < damage.rects.size(); ++a) {
      for (std::size_t b = a + 1; b < damage.rects.size(); ++b) {
        const DeviceRect& one = damage.rects[a];
        const DeviceRect& other = damage.rects[b];
        // True when the first rectangle ends at or before the start of the second, horizontally or
        // vertically. It looks one way only, hence the two calls below. Touching edges count as
        // apart: 0..32 and 32..64 do not overlap.
        const auto apart = [](const DeviceRect& first, const DeviceRect& second) {
          return first.origin.x.value + first.size.width.value <= second.origin.x.value ||
                 first.origin.y.value + first.size.height.value <= second.origin.y.value;
        };
        EXPECT_TRUE(apart(one, other) || apart(other, one))
            << "areas " << a << " and " << b << " overlap";
      }
    }
    for (const auto& [column, row] : tiles) {
      // One rectangle has to hold the whole tile; a tile split between two would not count as
      // covered.
      const bool covered = std::ranges::any_of(damage.rects, [&](const DeviceRect& area) {
        return area.origin.x.value <= column * 32 && column * 32 + 32 <= area.origin.x.value + area.size.width.value &&
               area.origin.y.value <= row * 32 && row * 32 + 32 <= area.origin.y.value + area.size.height.value;
      });
      EXPECT_TRUE(covered) << "tile (" << column << ", " << row << ") is not drawn";
    }
  }
}

TEST(Damage, EverythingWhenTheBufferIsUnknownOrMostOfItChanged) {
  const std::vector<Primitive> red = page({solid_quad(rect(40, 40, 10, 10), rgba(1, 0, 0))});
  const std::vector<Primitive> green = page({solid_quad(rect(40, 40, 10, 10), rgba(0, 1, 0))});
  // One tracker goes through all the steps, so their order matters: the first check needs it
  // empty, and the later ones need the red frame presented.
  DamageTracker tracker;
  EXPECT_TRUE(tracker.damage(signatures_of(red), 1).full) << "nothing presented yet";
  tracker.presented(signatures_of(red));
  // With EGL's buffer age, 0 means that the contents of the buffer are undefined.
  EXPECT_TRUE(tracker.damage(signatures_of(green), 0).full) << "age 0";
  EXPECT_TRUE(tracker.damage(signatures_of(green), 2).full) << "older than what was presented";
  // The boxes are those of the green scene, but the drawable is 160 pixels high, five rows of
  // tiles instead of four.
  EXPECT_TRUE(tracker.damage(TileSignatures::of(finished(green), device_size(256, 160)), 1).full) << "a new size";
  // The black quad replaces the white page, so all 32 tiles change.
  EXPECT_TRUE(tracker.damage(signatures_of({solid_quad(rect(0, 0, 256, 128), rgba(0, 0, 0))}), 1).full)
      << "more than half of it";
  tracker.forget();
  // This scene equals the one presented above, so only forget accounts for the full damage.
  EXPECT_TRUE(tracker.damage(signatures_of(red), 1).full) << "forgotten";
}

TEST(Damage, ABufferOfAnAgeIsComparedWithTheFrameThatManyFramesAgo) {
  const std::vector<Primitive> red = page({solid_quad(rect(40, 40, 10, 10), rgba(1, 0, 0))});
  const std::vector<Primitive> green = page({solid_quad(rect(40, 40, 10, 10), rgba(0, 1, 0))});
  DamageTracker tracker;
  tracker.presented(signatures_of(red));
  tracker.presented(signatures_of(green));
  // Red was presented first and green after it, so age 2 points to red and age 1 to green.
  EXPECT_TRUE(tracker.damage(signatures_of(red), 2).none()) << "the buffer of two frames ago shows red";
  EXPECT_EQ(tracker.damage(signatures_of(red), 1).rects, std::vector{device_rect(32, 32, 32, 32)});
  // These frames push the first two out of the history. The frame of age kHistory + 1 was green as
  // well and would differ in a single tile, so full damage shows that it is no longer known.
  for (std::size_t frame = 0; frame < DamageTracker::kHistory; ++frame) tracker.presented(signatures_of(green));
  EXPECT_TRUE(tracker.damage(signatures_of(red), DamageTracker::kHistory + 1).full) << "forgotten by then";
}

// The damage of the lane `next` over a buffer of `age` that shows `shown`.
Damage lane_damage(const Lane& shown, const Lane& next, std::uint32_t age = 1) {
  DamageTracker tracker;
  // Presented twice so that a buffer of age 2 also has a known frame. With only one, age 2 would
  // be full for lack of history, whatever the lane shows.
  tracker.presented(TileSignatures::of(lane_scene(shown), kDamageDrawable));
  tracker.presented(TileSignatures::of(lane_scene(shown), kDamageDrawable));
  return tracker.damage(TileSignatures::of(lane_scene(next), kDamageDrawable), age);
}

TEST(Damage, AScrolledLayerMovesItsPixelsAndDrawsWhatTheMoveDoesNotShow) {
  // The lane scrolls by a row (20 pixels) from offset 16: its clip's pixels
  // 36..112 move to 16..92, and the strip 92..112 is drawn, in cells of
  // eight pixels' height (88..112).
  const Move up_a_row{device_rect(0, 36, 224, 76), {DevicePixels(0), DevicePixels(-20)}};
  // Offset 16 to -4 is a move of -20. The strip 92..112 begins inside the cell 88..96, so it is
  // drawn from 88, 24 pixels high.
  const DeviceRect exposed = device_rect(0, 88, 224, 24);
  // A move holds the area its pixels come from and how far they go. Scrolling back takes 16..92
  // down by 20 to 36..112, which exposes 16..36; rounded out to the cell edge at 40, that is the
  // rectangle from 16, 24 high. Cases with another change add its area to the strip or widen it,
  // and keep the same move.
  const struct {
    const char* name;
    Lane shown;
    Lane next;
    std::vector<DeviceRect> expected;
    std::optional<Move> move;
  } cases[] = {
      {"a pure scroll: only the strip it exposes", {.offset = 16}, {.offset = -4}, {exposed}, up_a_row},
      {"scrolled back: the strip at the top",
       {.offset = -4},
       {.offset = 16},
       {device_rect(0, 16, 224, 24)},
       Move{device_rect(0, 16, 224, 76), {DevicePixels(0), DevicePixels(20)}}},
      {"a scroll and a recoloured row: the row where it is now as well",
       {.offset = 16},
       {.offset = -4, .recoloured_row = 2},
       {device_rect(0, 24, 224, 32), exposed},
       up_a_row},
      {"a shadow under an opaque page does not show through it",
       {.offset = 16, .shadow_under_page = true},
       {.offset = -4, .shadow_under_page = true},
       {exposed},
       up_a_row},
      {"the rows' own mask ends elsewhere below them, cutting nothing: as a pure scroll",
       {.offset = 16, .rows_mask_bottom = 110},
       {.offset = -4, .rows_mask_bottom = 111},
       {exposed},
       up_a_row},
      {"the rows' own mask now cuts a row: from a pixel above it (its edge's anti-aliasing) down",
       {.offset = 16, .rows_mask_bottom = 110},
       {.offset = -4, .rows_mask_bottom = 62},
       {device_rect(0, 48, 224, 64)},
       up_a_row},
      {"a scrollbar thumb over the clip: drawn where it is and where its pixels moved to",
       {.offset = 16, .thumb_top = 16},
       {.offset = -4, .thumb_top = 26},
       {device_rect(192, 0, 32, 64), exposed},
       up_a_row},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const Damage damage = lane_damage(each.shown, each.next);
    // Stops the test here, as the rectangles and the move mean little when everything is drawn.
    ASSERT_FALSE(damage.full);
    EXPECT_EQ(damage.rects, each.expected);
    EXPECT_EQ(damage.move, each.move);
  }
}

TEST(Damage, AScrollThatCannotMovePixelsIsDamagedAsWithoutLayers) {
  // Each case breaks one condition for moving pixels. The fractional scroll goes from 16 to 5.5,
  // which is 10.5 pixels and not a whole number; the others change what lies over or under the
  // lane, or use a buffer of age 2.
  const struct {
    const char* name;
    Lane shown;
    Lane next;
    std::uint32_t age;
  } cases[] = {
      {"a fractional scroll would resample", {.offset = 16}, {.offset = 5.5f}, 1},
      {"a translucent veil drawn over the lane", {.offset = 16, .overlay = true}, {.offset = -4, .overlay = true}, 1},
      {"a new backdrop", {.offset = 16}, {.offset = -4, .page = rgba(0.9f, 0.9f, 1)}, 1},
      {"a backdrop whose border lies under the clip", {.offset = 16, .page_border = 4},
       {.offset = -4, .page_border = 4}, 1},
      {"a buffer older than the last frame", {.offset = 16}, {.offset = -4}, 2},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const Damage damage = lane_damage(each.shown, each.next, each.age);
    // The essential check: no pixels may be moved in these cases, whatever has to be drawn.
    EXPECT_FALSE(damage.move);
    DamageTracker without_layers;
    without_layers.presented(TileSignatures::of(lane_scene(each.shown), kDamageDrawable));
    without_layers.presented(TileSignatures::of(lane_scene(each.shown), kDamageDrawable));
    const Damage expected = without_layers.damage(TileSignatures::of(lane_scene(each.next), kDamageDrawable), each.age);
    EXPECT_EQ(damage.full, expected.full);
    EXPECT_EQ(damage.rects, expected.rects);
  }
}

}  // namespace
}  // namespace zuda_gl
