/*
 * Collects what a frame paints, twice over: as one list per primitive kind for drawing, and as a
 * log of operations that a later scene can replay, moved or as it was. Inserting clips a
 * primitive, gives it a draw order and adds it to both. Once everything is in, finish() sorts the
 * lists and batches() walks them; clear() empties the scene for the next frame.
 */
#include "zuda/scene/scene.h"

#include <algorithm>
#include <utility>

#include <fmt/core.h>

#include "xlog/fatal.h"
#include "xstd/overloaded.h"

namespace zuda::scene {

using geometry::ScaledPixels;

ScaledBounds clip(const ScaledBounds& bounds, const ScaledBounds& mask) {
  const ScaledPixels left = std::max(bounds.origin.x, mask.origin.x);
  const ScaledPixels top = std::max(bounds.origin.y, mask.origin.y);
  const ScaledPixels right = std::min(bounds.origin.x + bounds.size.width, mask.origin.x + mask.size.width);
  const ScaledPixels bottom = std::min(bounds.origin.y + bounds.size.height, mask.origin.y + mask.size.height);
  return {{left, top}, {right - left, bottom - top}};
}

void Scene::insert_primitive(Primitive primitive) {
  const ScaledBounds clipped =
      std::visit([](const auto& record) { return clip(record.bounds, record.content_mask.bounds); }, primitive);
  // Written as "not greater than zero" so that a NaN size is dropped as well. A dropped primitive
  // is not logged either, so a replay does not see it.
  if (!(clipped.size.width > ScaledPixels(0)) || !(clipped.size.height > ScaledPixels(0))) return;

  // Everything inside a layer shares the order of the innermost open layer. Outside, the visible
  // part of the primitive decides its order.
  const std::uint32_t order = layer_stack_.empty() ? draw_order_.insert(clipped) : layer_stack_.back();
  std::visit(
      [&]<typename Record>(Record& record) {
        // Set before the copy below, so the list and the log hold the same order.
        record.order = order;
        auto& list = std::get<std::vector<Record>>(lists_);
        // The path's position at insertion; sorting the list later does not change the number.
        if constexpr (std::is_same_v<Record, Path>) record.index = list.size();
        if constexpr (std::is_same_v<Record, PaintSurface>) {
          // The list and the operation each keep a reference to the frame.
          if (record.frame == nullptr) xlog::fatal("Attempted to create a NULL object.");
        }
        list.push_back(record);
      },
      primitive);
  paint_operations_.emplace_back(std::move(primitive));
}

void Scene::push_layer(const ScaledBounds& bounds) {
  // The layer takes its order when it opens, from its full bounds, and its contents do not touch
  // draw_order_ themselves.
  layer_stack_.push_back(draw_order_.insert(bounds));
  paint_operations_.emplace_back(LayerStart{bounds});
}

void Scene::end_layer() {
  // An end without an open layer pops nothing but is still logged, so replaying a range that
  // starts inside a layer works.
  if (!layer_stack_.empty()) layer_stack_.pop_back();
  paint_operations_.emplace_back(LayerEnd{});
}

void Scene::mark_scrolled(const ScrolledLayer& layer) {
  // A layer with no visible clip leaves no trace, neither in the list nor in the log.
  if (!(layer.clip.size.width > ScaledPixels(0)) || !(layer.clip.size.height > ScaledPixels(0))) return;
  scrolled_layers_.push_back(layer);
  paint_operations_.emplace_back(layer);
}

void Scene::check_range(xstd::Range range, const char* what) const {
  // The end is exclusive, so an empty range at the very end of the log passes.
  if (range.start <= range.end && range.end <= paint_operations_.size()) return;
  xlog::fatal(fmt::format("{} of paint operations {}..{} is outside the previous scene's {}", what, range.start,
                          range.end, paint_operations_.size()));
}

template <typename Transform>
void Scene::replay_transformed(xstd::Range range, const Scene& previous, Transform&& transform) {
  // `previous` has to be another scene: each step appends to this scene's log, which could move
  // the very vector being read. The old draw orders are not reused, because going through the
  // insert methods assigns new ones.
  previous.check_range(range, "replay");
  for (std::size_t ix = range.start; ix < range.end; ++ix) {
    std::visit(xstd::Overloaded{
                   [&](const Primitive& primitive) { insert_primitive(transform(primitive)); },
                   [&](const LayerStart& layer) { push_layer(transform(layer).bounds); },
                   [&](const LayerEnd&) { end_layer(); },
                   [&](const ScrolledLayer& layer) { mark_scrolled(transform(layer)); },
               },
               previous.paint_operations_[ix]);
  }
}

void Scene::replay(xstd::Range range, const Scene& previous) {
  // The explicit reference return type avoids an extra copy of each record.
  replay_transformed(range, previous, [](const auto& record) -> const auto& { return record; });
}

namespace {

using Move = geometry::Move<ScaledPixels>;

Primitive moved(Primitive primitive, const Move& move) {
  std::visit(
      [&]<typename Record>(Record& record) {
        record.bounds = move.moved(record.bounds);
        record.content_mask.bounds = move.mask(record.content_mask.bounds);
        // A shadow carries a second rectangle that has to travel with its bounds.
        if constexpr (std::is_same_v<Record, Shadow>) record.element_bounds = move.moved(record.element_bounds);
        if constexpr (std::is_same_v<Record, Path>) {
          // Path vertices hold their own positions, so moving the bounds alone would leave the
          // shape behind.
          for (PathVertex& vertex : record.vertices) vertex.xy_position = move.moved(vertex.xy_position);
        }
      },
      primitive);
  return primitive;
}

LayerStart moved(const LayerStart& layer, const Move& move) { return {move.moved(layer.bounds)}; }

// The content scrolls inside its clip as before: only the clip moves.
ScrolledLayer moved(ScrolledLayer layer, const Move& move) {
  layer.clip = move.moved(layer.clip);
  return layer;
}

}  // namespace

void Scene::replay(xstd::Range range, const Scene& previous, const Move& move) {
  replay_transformed(range, previous, [&](const auto& record) { return moved(record, move); });
}

// Tells whether each operation in the range can be moved by `move` without losing exactness, as
// judged by Move::keeps_whole on its rectangles. One refusal is enough to answer false; an empty
// range answers true.
bool Scene::keeps_whole(xstd::Range range, const Move& move) const {
  check_range(range, "a move");
  const auto keeps = xstd::Overloaded{
      [&](const Primitive& primitive) {
        return std::visit(
            [&]<typename Record>(const Record& record) {
              if constexpr (std::is_same_v<Record, MonochromeSprite>) {
                // moved() shifts a sprite's bounds but leaves its transformation as it is, so a
                // transformed sprite is refused.
                if (!(record.transformation == Transformation{})) return false;
              }
              if constexpr (std::is_same_v<Record, Shadow>) {
                if (!move.keeps_whole(record.element_bounds)) return false;
              }
              return move.keeps_whole(record.bounds);
            },
            primitive);
      },
      [&](const LayerStart& layer) { return move.keeps_whole(layer.bounds); },
      [&](const LayerEnd&) { return true; },
      [&](const ScrolledLayer& layer) { return move.keeps_whole(layer.clip); },
  };
  return std::all_of(paint_operations_.begin() + static_cast<std::ptrdiff_t>(range.start),
                     paint_operations_.begin() + static_cast<std::ptrdiff_t>(range.end),
                     [&](const PaintOperation& operation) { return std::visit(keeps, operation); });
}

void Scene::finish() {
  std::apply(
      [](auto&... lists) {
        // A frame that replays the last one mostly finds its lists in order
        // already; the check costs one pass where the sort takes several.
        const auto sort_by = [](auto& list, auto key) {
          // The stable sort keeps records with equal keys in the order they were painted, so later
          // ones still cover earlier ones.
          if (!std::ranges::is_sorted(list, {}, key)) std::ranges::stable_sort(list, {}, key);
        };
        const auto sort = [&]<typename Record>(std::vector<Record>& list) {
          if constexpr (requires(const Record& record) { record.tile; }) {
            // Sprites of equal order are sorted by tile as well, so among them paint order holds
            // only within one tile.
            sort_by(list, [](const Record& sprite) { return std::pair(sprite.order, sprite.tile.tile_id); });
          } else {
            sort_by(list, &Record::order);
          }
        };
        (sort(lists), ...);
      },
      lists_);
}

// Empties the lists, the log and the layer state together; an order left in layer_stack_ would
// otherwise be given to the next frame's primitives.
void Scene::clear() {
  draw_order_.clear();
  paint_operations_.clear();
  layer_stack_.clear();
  scrolled_layers_.clear();
  std::apply([](auto&... lists) { (lists.clear(), ...); }, lists_);
}

// The iterator reads this scene's lists rather than copies, so the scene must outlive it and stay
// unchanged meanwhile. Call finish() first.
BatchIterator Scene::batches() const {
  return BatchIterator(std::apply([](const auto&... lists) { return PrimitiveLists(lists...); }, lists_));
}

}  // namespace zuda::scene
