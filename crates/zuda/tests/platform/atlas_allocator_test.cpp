/*
 * Tests the allocator that places rectangles in a fixed-size texture, arranged in horizontal
 * shelves. Small cases pin exact origins, to show when rectangles share a shelf and when a new
 * shelf starts. A randomized case checks the general rules: inside the texture, no overlaps,
 * distinct ids.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "zuda/platform/atlas_allocator.h"

namespace zuda::platform {
namespace {

using geometry::DevicePixels;

AtlasAllocator::DeviceSize size(int width, int height) { return {DevicePixels(width), DevicePixels(height)}; }

TEST(AtlasAllocator, AnEmptyAllocatorServesAnyRectangleThatFits) {
  const struct {
    const char* name;
    AtlasAllocator::DeviceSize request;
    bool fits;
  } cases[] = {
      {"the whole texture", size(1024, 512), true},
      {"the full width, one row", size(1024, 1), true},
      {"the full height, one column", size(1, 512), true},
      {"a height just under the texture's", size(10, 509), true},
      {"too wide", size(1025, 1), false},
      {"too tall", size(1, 513), false},
      {"negative", size(-1, 4), false},
  };
  for (const auto& c : cases) {
    // A new allocator for each case, because an earlier allocation would take space from the next
    // one.
    AtlasAllocator allocator(size(1024, 512));
    const auto allocation = allocator.allocate(c.request);
    EXPECT_EQ(allocation.has_value(), c.fits) << c.name;
    if (allocation) {
      EXPECT_EQ(allocation->origin, (geometry::Point<DevicePixels>{})) << c.name;
    }
  }
}

TEST(AtlasAllocator, SimilarHeightsShareAShelf) {
  AtlasAllocator allocator(size(100, 100));
  // The first shelf is 16 high although this rectangle is 13: the 40-high one starts at y = 16.
  // Heights 15 and 16 therefore still fit beside it, at x = 30 and x = 60.
  const auto first = allocator.allocate(size(30, 13));
  const auto second = allocator.allocate(size(30, 15));
  const auto taller = allocator.allocate(size(30, 40));
  const auto third = allocator.allocate(size(30, 16));
  ASSERT_TRUE(first && second && taller && third);
  EXPECT_EQ(second->origin, (geometry::Point<DevicePixels>{DevicePixels(30), DevicePixels(0)}));
  EXPECT_EQ(taller->origin, (geometry::Point<DevicePixels>{DevicePixels(0), DevicePixels(16)}));
  EXPECT_EQ(third->origin, (geometry::Point<DevicePixels>{DevicePixels(60), DevicePixels(0)}));
}

// Rectangles of random sizes until the texture is full: every one lies inside
// it, none overlaps another, and each has its own id.
TEST(AtlasAllocator, FillsATextureWithoutOverlaps) {
  for (unsigned seed = 0; seed < 10; ++seed) {
    // Seeded with the loop index, so a failure that names its seed can be run again.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> side(1, 90);
    AtlasAllocator allocator(size(256, 256));
    struct Placed {
      int x, y, width, height;
    };
    std::vector<Placed> placed;
    std::set<std::uint32_t> ids;
    for (int attempt = 0; attempt < 2000; ++attempt) {
      const int width = side(random), height = side(random);
      const auto allocation = allocator.allocate(size(width, height));
      // A refusal does not end the run, since a later, smaller rectangle may still fit.
      if (!allocation) continue;
      placed.push_back({allocation->origin.x.value, allocation->origin.y.value, width, height});
      ids.insert(allocation->id._0);
    }
    ASSERT_GT(placed.size(), 10u) << "seed " << seed;
    EXPECT_EQ(ids.size(), placed.size()) << "seed " << seed;
    for (std::size_t i = 0; i < placed.size(); ++i) {
      const Placed& a = placed[i];
      ASSERT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.width <= 256 && a.y + a.height <= 256) << "seed " << seed;
      for (std::size_t j = 0; j < i; ++j) {
        const Placed& b = placed[j];
        // Strict comparisons let rectangles touch: with b at x = 0 and 30 wide, a at x = 30 gives
        // 30 < 30, which is false, so they do not overlap.
        const bool overlap = a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
        ASSERT_FALSE(overlap) << "seed " << seed << ": " << i << " and " << j;
      }
    }
  }
}

TEST(AtlasAllocator, AFullTextureStillFitsSmallRectanglesOnTallerShelves) {
  AtlasAllocator allocator(size(100, 64));
  ASSERT_TRUE(allocator.allocate(size(10, 64)));  // one shelf over the whole height
  // No height left for a shelf of its own: it goes beside the tall one.
  const auto small = allocator.allocate(size(20, 8));
  ASSERT_TRUE(small);
  EXPECT_EQ(small->origin, (geometry::Point<DevicePixels>{DevicePixels(10), DevicePixels(0)}));
  // The shelf has 100 - 10 - 20 = 70 columns left, so a width of 71 is one too many.
  EXPECT_FALSE(allocator.allocate(size(71, 8)));
}

}  // namespace
}  // namespace zuda::platform
