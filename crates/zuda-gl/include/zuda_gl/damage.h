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
//   - the tiles that differ, merged into at most kMaxRects rectangles (more
//     are joined two at a time, those whose joint box draws least first);
//   - the whole drawable when the buffer's content is unknown (age 0, older
//     than the history, a new size, or after forget()) or when the damage
//     covers more than half of it.
// The buffer's age is EGL's: the buffer holds the frame presented that many
// frames ago (1: the last one, as a retained target always does).
//
// Scrolled layers (scene.h) let a buffer of age 1 keep what only moved. For
// each one the signatures also hold its members (the records clipped to the
// layer: their content masks lie inside its clip) in the layer's own
// coordinates, window minus the layer's offset rounded down to whole pixels, with
// the mask edges that are the clip's own taken as open (inside the clip they
// cut nothing); the other records' tiles in the window; the solid quads
// under the whole clip (its backdrop, the same wherever a pixel moves); and
// the areas that every other record touches inside the clip. Whatever lies
// under the highest opaque backdrop quad is hidden there and left out. When exactly one
// layer's offset changed by whole pixels since the frame the buffer holds,
// with the same clip and backdrop and the backdrop drawn below every member,
// the damage moves the clip's pixels by the change and draws only
//   - the strip the move exposes;
//   - the member tiles whose content changed, where they are now;
//   - every tile whose other records changed;
//   - what the other records touch inside the clip, now and (moved) before;
// in cells a tile wide and kRowHeight high.
// Any other case is answered as without layers. The comparison is of what
// was painted, so a layer marked wrongly costs pixels drawn, never wrong ones.
//
// Coordinates are device pixels with the origin at the top left, y down.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "geometry/bounds.h"
#include "geometry/device_pixels.h"
#include "geometry/point.h"
#include "geometry/size.h"
#include "zuda/scene/scene.h"

namespace zuda_gl {

using DeviceRect = geometry::Bounds<geometry::DevicePixels>;

using DevicePoint = geometry::Point<geometry::DevicePixels>;

// One scrolled layer of a scene, as the damage compares it (see above).
struct LayerSignatures {
  // The members' tiles are this high (and a tile wide), so that a line
  // scrolling in or out damages little more than its own rows.
  static constexpr std::int32_t kRowHeight = 8;

  zuda::scene::ScrolledLayer layer;
  // The layer's clip inside the drawable, rounded out to whole pixels, and
  // the whole pixels inside it (those alone can be moved).
  DeviceRect clip;
  DeviceRect whole_pixels;
  DevicePoint anchor;  // the layer's offset rounded down: window = layer + anchor
  // The members' tiles in the layer's coordinates, from tile
  // (first_column, first_row).
  std::int32_t first_column = 0;
  std::int32_t first_row = 0;
  std::int32_t columns = 0;
  std::int32_t rows = 0;
  std::vector<std::uint64_t> members;
  // Every other record's tiles in the window's grid.
  std::vector<std::uint64_t> others;
  std::uint64_t backdrop = 0;
  bool backdrop_below = true;
  std::vector<DeviceRect> foreign;

  // A member tile's hash; 0 (nothing drawn) outside the grid.
  std::uint64_t member_at(std::int32_t column, std::int32_t row) const;
};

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
  std::span<const LayerSignatures> layers() const { return layers_; }

 private:
  std::vector<LayerSignatures> layers_;
  geometry::Size<geometry::DevicePixels> drawable_{};
  std::int32_t columns_ = 0;
  std::int32_t rows_ = 0;
  std::vector<std::uint64_t> hashes_;
};

// Pixels the target holds that the next frame shows `by` further on.
struct Move {
  DeviceRect source;
  DevicePoint by;

  DeviceRect destination() const { return {{source.origin.x + by.x, source.origin.y + by.y}, source.size}; }
  friend bool operator==(const Move&, const Move&) = default;
};

struct Damage {
  // Everything: draw without a scissor.
  bool full = false;
  // When not full: the areas to draw, disjoint but for the pixels a moved
  // clip's edges cross; none when nothing changed.
  std::vector<DeviceRect> rects;
  // When not full: pixels moved before the areas are drawn.
  std::optional<Move> move{};

  bool none() const { return !full && rects.empty() && !move; }
  static Damage everything() { return {true, {}, {}}; }
  // What the target shows anew once drawn (when not full): the areas and
  // the moved pixels' destination.
  std::vector<DeviceRect> shown() const;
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
