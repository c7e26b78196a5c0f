#pragma once

// AtlasAllocator: packs the rectangles of one atlas texture, shelf by shelf.
//
// A shelf is a horizontal band across the texture whose height is the
// rectangle height that opened it, rounded up to a size bucket (steps of an
// eighth of the next power of two, at least 4 pixels); rectangles are placed
// left to right on the shelves of their bucket, so rectangles of similar
// heights — the glyphs of one font size — share shelves and waste little.
// When no shelf of the bucket has room, a new shelf opens below the others;
// when the texture has no height left, any shelf tall and wide enough takes
// the rectangle. Rectangles are never freed one by one: the texture's
// rectangles go together with the texture.
//
// An empty allocator serves any rectangle no larger than the texture. Every
// allocation gets a new id, unique within the allocator; an empty rectangle
// takes no room.

#include <cstdint>
#include <optional>
#include <vector>

#include "geometry/device_pixels.h"
#include "geometry/point.h"
#include "geometry/size.h"
#include "zuda/scene/atlas_tile.h"

namespace zuda::platform {

class AtlasAllocator {
 public:
  using DeviceSize = geometry::Size<geometry::DevicePixels>;

  struct Allocation {
    scene::TileId id;
    geometry::Point<geometry::DevicePixels> origin;  // the rectangle's top-left corner
  };

  explicit AtlasAllocator(DeviceSize size) : size_(size) {}

  // A place for a rectangle of `size`, or nothing when it does not fit
  // (negative sizes never do).
  std::optional<Allocation> allocate(DeviceSize size);

  DeviceSize size() const { return size_; }

 private:
  struct Shelf {
    std::int32_t top;
    std::int32_t height;
    std::int32_t used_width;
  };

  std::optional<Allocation> place(Shelf& shelf, std::int32_t width);

  DeviceSize size_;
  std::vector<Shelf> shelves_;
  std::int32_t next_shelf_top_ = 0;
  std::uint32_t next_id_ = 0;
};

}  // namespace zuda::platform
