#include "zuda/platform/atlas_allocator.h"

#include <algorithm>
#include <bit>

namespace zuda::platform {
namespace {

// The shelf height for rectangles of `height`: rounded up to an eighth of
// the next power of two, at least 4, so a shelf wastes at most an eighth of
// its height on the rectangles of its bucket.
std::int32_t bucket_height(std::int32_t height) {
  const auto step = std::max<std::uint32_t>(4, std::bit_ceil(static_cast<std::uint32_t>(height)) / 8);
  const auto steps = (static_cast<std::uint32_t>(height) + step - 1) / step;
  return static_cast<std::int32_t>(steps * step);
}

}  // namespace

std::optional<AtlasAllocator::Allocation> AtlasAllocator::allocate(DeviceSize size) {
  const std::int32_t width = size.width.value;
  const std::int32_t height = size.height.value;
  if (width < 0 || height < 0 || width > size_.width.value || height > size_.height.value) return std::nullopt;
  if (width == 0 || height == 0) return Allocation{scene::TileId{next_id_++}, {}};

  // A shelf of the rectangle's bucket with room left.
  const std::int32_t bucket = bucket_height(height);
  for (Shelf& shelf : shelves_) {
    if (shelf.height == bucket) {
      if (auto allocation = place(shelf, width)) return allocation;
    }
  }

  // A new shelf; the last one may be cut short by the texture's bottom.
  const std::int32_t room_below = size_.height.value - next_shelf_top_;
  if (room_below >= height) {
    Shelf& shelf = shelves_.emplace_back(Shelf{next_shelf_top_, std::min(bucket, room_below), 0});
    next_shelf_top_ += shelf.height;
    return place(shelf, width);
  }

  // The shortest shelf of any bucket that still fits it.
  Shelf* best = nullptr;
  for (Shelf& shelf : shelves_) {
    if (shelf.height >= height && size_.width.value - shelf.used_width >= width &&
        (best == nullptr || shelf.height < best->height)) {
      best = &shelf;
    }
  }
  return best == nullptr ? std::nullopt : place(*best, width);
}

std::optional<AtlasAllocator::Allocation> AtlasAllocator::place(Shelf& shelf, std::int32_t width) {
  if (size_.width.value - shelf.used_width < width) return std::nullopt;
  const geometry::Point<geometry::DevicePixels> origin{geometry::DevicePixels(shelf.used_width),
                                                       geometry::DevicePixels(shelf.top)};
  shelf.used_width += width;
  return Allocation{scene::TileId{next_id_++}, origin};
}

}  // namespace zuda::platform
