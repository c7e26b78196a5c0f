#pragma once

// Damage: the parts of a target that must be drawn again to show a new scene,
// given the frame the target holds, worked out without touching the GPU.
//
// TileSignatures cut a drawable into square tiles and give each tile a hash
// of every primitive that can touch it, in draw order. A primitive's part is
// its record without its draw-order number (which shifts whenever anything
// drawn before it changes, and says nothing about its pixels beyond their
// order); a sprite's record names its atlas tile, whose id is new whenever
// the atlas packs another bitmap. Each pixel depends only on the primitives
// over it and their order, so two scenes whose signatures agree on a tile
// draw the same pixels there. A primitive touches the tiles that its drawn
// area meets: its bounds (a shadow's out to its blur's reach, a transformed
// sprite's transformed box, an underline's wave), grown by a pixel for
// anti-aliasing, cut to its content mask. Surfaces show frames the scene
// does not describe, so a tile under one is always taken as changed.
//
// DamageTracker keeps the signatures of the last frames a target presented,
// newest first. For the next scene it answers what to draw:
//   - nothing, when the frame the buffer holds has the same signatures;
//   - the tiles that differ, merged into at most kMaxRects rectangles (the
//     bounding box of them all beyond that);
//   - the whole drawable when the buffer's content is unknown (age 0, older
//     than the history, a new size, or after forget()) or when the damage
//     covers more than half of it.
// The buffer's age is EGL's: the buffer holds the frame presented that many
// frames ago (1: the last one, as a retained target always does).
//
// Coordinates are device pixels with the origin at the top left, y down.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "geometry/bounds.h"
#include "geometry/device_pixels.h"
#include "geometry/size.h"
#include "zuda/scene/scene.h"

namespace zuda_gl {

using DeviceRect = geometry::Bounds<geometry::DevicePixels>;

class TileSignatures {
 public:
  static constexpr std::int32_t kTileSide = 32;

  static TileSignatures of(const zuda::scene::Scene& scene, geometry::Size<geometry::DevicePixels> drawable);

  geometry::Size<geometry::DevicePixels> drawable() const { return drawable_; }
  std::int32_t columns() const { return columns_; }
  std::int32_t rows() const { return rows_; }
  std::uint64_t at(std::int32_t column, std::int32_t row) const {
    return hashes_[static_cast<std::size_t>(row * columns_ + column)];
  }
  // The tile's area, cut to the drawable.
  DeviceRect tile_bounds(std::int32_t column, std::int32_t row) const;

 private:
  geometry::Size<geometry::DevicePixels> drawable_{};
  std::int32_t columns_ = 0;
  std::int32_t rows_ = 0;
  std::vector<std::uint64_t> hashes_;
};

struct Damage {
  // Everything: draw without a scissor.
  bool full = false;
  // When not full: the areas to draw, disjoint; none when nothing changed.
  std::vector<DeviceRect> rects;

  bool none() const { return !full && rects.empty(); }
  static Damage everything() { return {true, {}}; }
};

class DamageTracker {
 public:
  // Frames remembered: the oldest buffer age answered with less than everything.
  static constexpr std::size_t kHistory = 4;
  static constexpr std::size_t kMaxRects = 4;

  // What to draw of `next` into a buffer of `age` (see above).
  Damage damage(const TileSignatures& next, std::uint32_t age) const;
  // The buffer drawn last was presented showing `shown`.
  void presented(TileSignatures shown);
  // What every buffer holds is unknown from now on (exposed, lost).
  void forget() { history_.clear(); }

 private:
  std::deque<TileSignatures> history_;  // newest first
};

}  // namespace zuda_gl
