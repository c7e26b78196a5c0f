#pragma once

// Scene: the display list of one window frame.
//
// The window's paint operations hand the scene primitives (primitives.h,
// path.h, paint_surface.h) in painting sequence. For each one the scene
//   1. clips the primitive's bounds by its content mask and drops it when
//      nothing is left (width or height not above 0): no list entry, no
//      paint operation, no draw order used;
//   2. gives it a draw order: inside an open layer the layer's order, else
//      one more than the highest order of the earlier primitives and layers
//      whose clipped bounds intersect its own (the draw-order tree,
//      bounds_tree.h);
//   3. appends it to the list of its kind and records a paint operation.
// A layer takes an order for its whole bounds when it opens; everything
// painted inside it shares that order and is not entered into the tree, so
// a later primitive is ordered against the layer's bounds alone.
//
// Life of a scene: a window's two frames each own one. The next frame's
// scene is cleared when a draw begins, filled while the element tree paints,
// finished (every list sorted by draw order; sprites of one order by tile)
// and then becomes the rendered frame's scene, which the renderer walks in
// batches (batch.h) and which the next draw replays ranges of operations
// from when an element's paint is reused. Orders and operation indices mean
// something only inside one scene.
//
// Ownership: the scene owns its records. Only paths own heap data (their
// vertex lists) and only surfaces hold shared references (to their video
// frames); a replay copies both, and `clear` frees them.
//
// Threads: a scene lives on the main thread inside its window's frame and is
// never shared.

#include <cstddef>
#include <cstdint>
#include <span>
#include <tuple>
#include <variant>
#include <vector>

#include "bounds_tree/bounds_tree.h"
#include "geometry/move.h"
#include "xstd/range.h"
#include "zuda/scene/batch.h"
#include "zuda/scene/primitive.h"

namespace zuda::scene {

struct LayerStart {
  ScaledBounds bounds;

  friend bool operator==(const LayerStart&, const LayerStart&) = default;
};

struct LayerEnd {
  friend bool operator==(LayerEnd, LayerEnd) = default;
};

// A scroll container's content this frame: what is painted under `clip`
// moves with `offset` when only the container scrolls. `id` pairs the same
// container across frames. A renderer may then move the pixels it drew last
// frame by the offset's change instead of drawing them again; it still
// compares what was painted, so a mark that does not hold costs a redraw,
// never a wrong pixel.
struct ScrolledLayer {
  std::uint64_t id = 0;
  ScaledBounds clip;
  geometry::Point<geometry::ScaledPixels> offset;

  friend bool operator==(const ScrolledLayer&, const ScrolledLayer&) = default;
};

// What the scene recorded, in painting sequence: a primitive as inserted (with
// its order), the start or end of a layer, or a scrolled layer's mark.
using PaintOperation = std::variant<Primitive, LayerStart, LayerEnd, ScrolledLayer>;

class Scene {
 public:
  // Clips, orders and records a primitive, or drops it when its clipped
  // bounds are empty. Takes any record kind or a whole Primitive.
  void insert_primitive(Primitive primitive);

  // Opens a layer over `bounds`, taken unclipped: everything inserted until
  // the matching `end_layer` gets the layer's order.
  void push_layer(const ScaledBounds& bounds);
  // Closes the innermost layer; records a layer end even when none is open.
  void end_layer();

  // Marks a scroll container's content (see ScrolledLayer); a mark with an
  // empty clip is dropped.
  void mark_scrolled(const ScrolledLayer& layer);
  std::span<const ScrolledLayer> scrolled_layers() const { return scrolled_layers_; }

  // Paints the operations `range` of `previous` (another frame's scene) again
  // into this one: primitives are clipped and ordered afresh, layers opened
  // and closed. A range outside `previous` stops the program.
  void replay(xstd::Range range, const Scene& previous);
  // The same, every record moved as `move` says (a view that only moved).
  void replay(xstd::Range range, const Scene& previous, const geometry::Move<geometry::ScaledPixels>& move);
  // Whether the operations `range` of this scene show the same when moved
  // as `move` says: every primitive, layer and scrolled clip lies wholly
  // inside both clips, and no sprite is transformed (its translation would
  // not follow). A range outside the scene stops the program.
  bool keeps_whole(xstd::Range range, const geometry::Move<geometry::ScaledPixels>& move) const;

  // Sorts every list by draw order for the renderer; sprites of one order by
  // tile id. Records of equal keys keep their painting sequence.
  void finish();

  // Empties the scene for a new frame (orders start again at 1), keeping the memory.
  void clear();

  // The runs of a finished scene in draw order.
  BatchIterator batches() const;

  std::span<const PaintOperation> paint_operations() const { return paint_operations_; }

  // The lists the renderer reads, one per kind.
  std::span<const Shadow> shadows() const { return list<Shadow>(); }
  std::span<const Quad> quads() const { return list<Quad>(); }
  std::span<const Path> paths() const { return list<Path>(); }
  std::span<const Underline> underlines() const { return list<Underline>(); }
  std::span<const MonochromeSprite> monochrome_sprites() const { return list<MonochromeSprite>(); }
  std::span<const PolychromeSprite> polychrome_sprites() const { return list<PolychromeSprite>(); }
  std::span<const PaintSurface> surfaces() const { return list<PaintSurface>(); }

 private:
  template <typename Record>
  std::span<const Record> list() const {
    return std::get<std::vector<Record>>(lists_);
  }
  void check_range(xstd::Range range, const char* what) const;
  template <typename Transform>
  void replay_transformed(xstd::Range range, const Scene& previous, Transform&& transform);

  bounds_tree::BoundsTree<geometry::ScaledPixels> draw_order_;
  std::vector<PaintOperation> paint_operations_;
  std::vector<ScrolledLayer> scrolled_layers_;
  // The orders of the open layers, innermost last.
  std::vector<std::uint32_t> layer_stack_;
  std::tuple<std::vector<Shadow>, std::vector<Quad>, std::vector<Path>, std::vector<Underline>,
             std::vector<MonochromeSprite>, std::vector<PolychromeSprite>, std::vector<PaintSurface>>
      lists_;
};

}  // namespace zuda::scene
