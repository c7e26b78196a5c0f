/*
 * Finds which pixels of a new frame differ from an earlier one by comparing hashes instead of
 * images. TileSignatures::of walks a scene's batches once in draw order and folds each record's
 * hash into the window tiles it touches, while one LayerBuilder per scrolled layer sorts the same
 * records into content that scrolls with the layer and everything else. DamageTracker::damage
 * picks the held frame by the target's age and compares tiles; when exactly one layer scrolled by
 * whole pixels since the last frame, it returns a move of the old pixels plus the areas the move
 * gets wrong. The tracker indexes its history by age, so presented has to be called for each
 * presented frame, in order.
 */
#include "zuda_gl/damage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>

#include "xstd/overloaded.h"
#include "drawn_area.h"
#include "zuda/scene/batch.h"

namespace zuda_gl {
namespace {

using geometry::DevicePixels;
using detail::Area;
using detail::touched_area;

// 64-bit mixing (the finaliser of splitmix64).
constexpr std::uint64_t mix(std::uint64_t value) {
  // Each step can be undone, so two different inputs never mix to the same value. Zero mixes to
  // zero, which is why combine adds a constant before it calls this.
  value ^= value >> 30;
  value *= 0xbf58476d1ce4e5b9ULL;
  value ^= value >> 27;
  value *= 0x94d049bb133111ebULL;
  value ^= value >> 31;
  return value;
}

// The seed is mixed before the next value is added, so a chain of calls depends on the order of
// its values: two overlapping records that swap places give a tile another hash.
constexpr std::uint64_t combine(std::uint64_t seed, std::uint64_t value) {
  return mix(seed + 0x9e3779b97f4a7c15ULL + value);
}

// Hashes eight bytes at a time, then one last word. The byte order of the machine shows in the
// result, so the hashes are only good for comparing within one process.
std::uint64_t hash_bytes(std::uint64_t seed, std::span<const std::byte> bytes) {
  std::uint64_t hash = seed;
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, 8);
    hash = combine(hash, word);
  }
  // The last word starts as the length and its first bytes in memory are overwritten by the zero
  // to seven bytes left over. 20 bytes give two full words and one holding four bytes of data; 16
  // bytes give two full words and then the length alone.
  std::uint64_t tail = bytes.size();
  std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
  return combine(hash, tail);
}

// A record's bytes after its leading draw order.
template <typename Record>
std::uint64_t record_hash(std::uint64_t kind, const Record& record) {
  // Hashing raw memory needs a trivially copyable type, and skipping the order with subspan needs
  // it to come first. The order is left out because one record added early in the scene can
  // renumber the later ones without changing their pixels; which record lies over which still
  // counts through the sequence of folding.
  static_assert(std::is_trivially_copyable_v<Record> && offsetof(Record, order) == 0);
  const auto bytes = std::as_bytes(std::span(&record, 1)).subspan(sizeof(record.order));
  return hash_bytes(kind, bytes);
}

// A path keeps its vertices in a separate list, so its fields are hashed one by one, each result
// seeding the next, and the vertices by content. A new field that changes how a path looks has to
// be added here, or a change to it goes undetected.
std::uint64_t record_hash(std::uint64_t kind, const zuda::scene::Path& path) {
  std::uint64_t hash = hash_bytes(kind, std::as_bytes(std::span(&path.bounds, 1)));
  hash = hash_bytes(hash, std::as_bytes(std::span(&path.content_mask, 1)));
  hash = hash_bytes(hash, std::as_bytes(std::span(&path.color, 1)));
  return hash_bytes(hash, std::as_bytes(std::span(path.vertices)));
}

// Folds records into a grid of tile hashes that it refers to but does not own: the list must hold
// columns × rows entries and stay in place while the builder is used. It serves the window's own
// grid and the `others` grid of each layer.
class SignatureBuilder {
 public:
  SignatureBuilder(geometry::Size<DevicePixels> drawable, std::int32_t columns, std::int32_t rows,
                   std::vector<std::uint64_t>& hashes)
      : width_(static_cast<float>(drawable.width.value)),
        height_(static_cast<float>(drawable.height.value)),
        columns_(columns),
        rows_(rows),
        hashes_(hashes) {}

  template <typename Record>
  void add(std::uint64_t kind, const Record& record, std::uint64_t hash) {
    // A surface's hash is only a counter value, so the kind is mixed in here for every record,
    // even though record_hash already starts from it.
    add_area(touched_area(record), combine(kind, hash));
  }

  // Folds `tagged` into every tile `area` (in this grid's pixels) meets.
  void add_area(const Area& area, std::uint64_t tagged) {
    // Cutting to the drawable first also brings huge or infinite edges into a range that can be
    // converted to integers, and makes the plain truncation of left and top below the same as
    // rounding down.
    const float left = std::max(area.left, 0.0f);
    const float top = std::max(area.top, 0.0f);
    const float right = std::min(area.right, width_);
    const float bottom = std::min(area.bottom, height_);
    if (!(left < right && top < bottom)) return;  // NaN edges draw nothing either
    constexpr auto side = static_cast<float>(TileSignatures::kTileSide);
    const auto first_column = static_cast<std::int32_t>(left / side);
    // The right edge is exclusive: an area that ends exactly at two tile sides gives ceil(2) - 1 =
    // 1, so column 2, which it only touches, keeps its hash.
    const auto last_column = std::min(columns_ - 1, static_cast<std::int32_t>(std::ceil(right / side)) - 1);
    const auto first_row = static_cast<std::int32_t>(top / side);
    const auto last_row = std::min(rows_ - 1, static_cast<std::int32_t>(std::ceil(bottom / side)) - 1);
    for (std::int32_t row = first_row; row <= last_row; ++row) {
      for (std::int32_t column = first_column; column <= last_column; ++column) {
        std::uint64_t& tile = hashes_[static_cast<std::size_t>(row * columns_ + column)];
        // The new hash depends on the old one, so records must arrive in draw order for equal
        // scenes to give equal tiles.
        tile = combine(tile, tagged);
      }
    }
  }

 private:
  float width_;
  float height_;
  std::int32_t columns_;
  std::int32_t rows_;
  std::vector<std::uint64_t>& hashes_;
};

// Multiplies in 64 bits: a rectangle of 65536 by 65536 pixels would already overflow 32.
std::int64_t area(const DeviceRect& rect) {
  return static_cast<std::int64_t>(rect.size.width.value) * rect.size.height.value;
}

// The smallest box around both. An empty rectangle still counts with its origin and would stretch
// the box to the top left corner, so callers pass only rectangles with an area.
DeviceRect union_of(const DeviceRect& a, const DeviceRect& b) {
  const std::int32_t left = std::min(a.origin.x.value, b.origin.x.value);
  const std::int32_t top = std::min(a.origin.y.value, b.origin.y.value);
  const std::int32_t right = std::max(a.origin.x.value + a.size.width.value, b.origin.x.value + b.size.width.value);
  const std::int32_t bottom =
      std::max(a.origin.y.value + a.size.height.value, b.origin.y.value + b.size.height.value);
  return {{DevicePixels(left), DevicePixels(top)}, {DevicePixels(right - left), DevicePixels(bottom - top)}};
}

// Changed on every scene: a surface's frame is not in the scene.
std::uint64_t next_surface_mark() {
  // Each call returns a fresh number, so the tiles under a surface never match those of an earlier
  // frame and are drawn again every time. The counter is not synchronised: signatures have to be
  // built by one thread at a time.
  static std::uint64_t mark = 0;
  return ++mark;
}


// The whole pixels `area` touches, as a rectangle (empty when it is).
DeviceRect rounded_out(const Area& area) {
  // Edges 10.2 to 12.1 become 10 to 13. The area must already be cut to a window or a clip, since
  // converting a float beyond the 32-bit range is undefined. The negated test also sends NaN edges
  // to the empty result.
  if (!(area.left < area.right && area.top < area.bottom)) return {};
  const auto left = static_cast<std::int32_t>(std::floor(area.left));
  const auto top = static_cast<std::int32_t>(std::floor(area.top));
  const auto right = static_cast<std::int32_t>(std::ceil(area.right));
  const auto bottom = static_cast<std::int32_t>(std::ceil(area.bottom));
  return {{DevicePixels(left), DevicePixels(top)}, {DevicePixels(right - left), DevicePixels(bottom - top)}};
}

// The whole pixels that lie inside `area` (empty when none do).
DeviceRect rounded_in(const Area& area) {
  if (!(area.left < area.right && area.top < area.bottom)) return {};
  const auto left = static_cast<std::int32_t>(std::ceil(area.left));
  const auto top = static_cast<std::int32_t>(std::ceil(area.top));
  const auto right = static_cast<std::int32_t>(std::floor(area.right));
  const auto bottom = static_cast<std::int32_t>(std::floor(area.bottom));
  // An area can have a size and still hold no whole pixel: 10.2 to 10.9 rounds in to 11 and 10,
  // which would be a negative width.
  if (right <= left || bottom <= top) return {};
  return {{DevicePixels(left), DevicePixels(top)}, {DevicePixels(right - left), DevicePixels(bottom - top)}};
}

// Areas that do not meet give a result with left beyond right or top beyond bottom; callers test
// for that before using it.
Area intersection(const Area& a, const Area& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// Rounds towards minus infinity where plain division rounds towards zero: -9 by 8 gives -((9 + 7)
// / 8) = -2, not -1. Positions in a layer can be negative, and without this the tiles on both
// sides of its origin would share an index. `by` must be positive.
constexpr std::int32_t floor_div(std::int32_t value, std::int32_t by) {
  return value >= 0 ? value / by : -((-value + by - 1) / by);
}

// Where `record` can tint pixels whatever its content mask.
template <typename Record>
Area unmasked_reach(Record record) {
  // The record is a copy, so the caller's mask stays as it was. The limits are huge but finite
  // because an origin of minus infinity plus an infinite size would be NaN instead of a right
  // edge.
  constexpr float kFar = 1e30f;
  record.content_mask.bounds = {{geometry::ScaledPixels(-kFar), geometry::ScaledPixels(-kFar)},
                                {geometry::ScaledPixels(2 * kFar), geometry::ScaledPixels(2 * kFar)}};
  return touched_area(record);
}

// A record as its layer sees it: moved by -`anchor`, its mask edges that cut
// nothing opened. Paths and surfaces are never members.
template <typename Record>
Record in_layer(Record record, const zuda::scene::ScaledBounds& clip, DevicePoint anchor) {
  using geometry::ScaledPixels;
  // The anchor is a whole number of pixels, so any fraction of the layer's offset stays in the
  // record's position and in its hash: content at another subpixel position counts as changed.
  const ScaledPixels dx(static_cast<float>(anchor.x.value));
  const ScaledPixels dy(static_cast<float>(anchor.y.value));
  const auto moved = [&](zuda::scene::ScaledBounds& bounds) {
    bounds.origin.x = bounds.origin.x - dx;
    bounds.origin.y = bounds.origin.y - dy;
  };
  // A mask edge cuts nothing where it is the clip's own or lies beyond what
  // the record can reach: a text that masks the lines it paints moves such
  // an edge as it scrolls, and the pixels stay the same.
  const Area reach = unmasked_reach(record);
  auto& mask = record.content_mask.bounds;
  constexpr float kOpen = std::numeric_limits<float>::infinity();
  float left = mask.origin.x.value;
  float top = mask.origin.y.value;
  float right = left + mask.size.width.value;
  float bottom = top + mask.size.height.value;
  // For example, with a clip ending at 500, a line reaching 520 has its mask cut at 500, the
  // clip's own edge, so the bottom is opened. Scrolled up by 30 the line ends at 490 and so does
  // its mask, which now cuts nothing and is opened too. Both frames hash alike; the strip that
  // came into view is damaged separately by moved_damage.
  if (left == clip.origin.x.value || left <= reach.left) left = -kOpen;
  if (top == clip.origin.y.value || top <= reach.top) top = -kOpen;
  if (right == clip.origin.x.value + clip.size.width.value || right >= reach.right) right = kOpen;
  if (bottom == clip.origin.y.value + clip.size.height.value || bottom >= reach.bottom) bottom = kOpen;
  // Edges, not a size: an open edge's size is not a number.
  mask = {{ScaledPixels(left - dx.value), ScaledPixels(top - dy.value)},
          {ScaledPixels(right - dx.value), ScaledPixels(bottom - dy.value)}};
  // Every rectangle of a record that is in window coordinates has to be moved, or its hash would
  // change with each scroll and the whole layer would be redrawn. Shadows have a second one.
  moved(record.bounds);
  if constexpr (std::is_same_v<Record, zuda::scene::Shadow>) moved(record.element_bounds);
  return record;
}

// in_layer shifts only bounds and mask, which would leave a path's vertices in window coordinates,
// and a surface gets a new hash in every scene, so neither could ever match after a scroll.
template <typename Record>
constexpr bool kMayBeMember = !std::is_same_v<Record, zuda::scene::Path> &&
                              !std::is_same_v<Record, zuda::scene::PaintSurface>;

// A record drawn the same over every whole pixel of `clip`: a solid quad
// whose border and corners lie outside it (an edge's anti-aliasing reaches
// half a pixel into the pixels it crosses alone), the clip inside its mask.
bool covers_uniformly(const zuda::scene::Quad& quad, const Area& clip) {
  // Other fills can differ from pixel to pixel, so a copy shifted by a scroll would not match
  // them.
  if (quad.fill.fill_type != zuda::scene::FillType::Solid) return false;
  const auto& radii = quad.corner_radii;
  // The largest radius is held back from all four sides, which may refuse a quad that would do but
  // never accepts one whose corner shows. A quad from 0 to 100 with radius 8 and border 1 is
  // uniform from 9 to 91, so a clip from 10 to 90 qualifies. The 0 keeps negative radii from
  // widening it.
  const float corner = std::max({radii.top_left.value, radii.top_right.value, radii.bottom_right.value,
                                 radii.bottom_left.value, 0.0f});
  const auto& border = quad.border_widths;
  const auto& bounds = quad.bounds;
  const auto& mask = quad.content_mask.bounds;
  const Area inner =
      intersection({bounds.origin.x.value + corner + std::max(border.left.value, 0.0f),
                    bounds.origin.y.value + corner + std::max(border.top.value, 0.0f),
                    bounds.origin.x.value + bounds.size.width.value - corner - std::max(border.right.value, 0.0f),
                    bounds.origin.y.value + bounds.size.height.value - corner - std::max(border.bottom.value, 0.0f)},
                   {mask.origin.x.value, mask.origin.y.value, mask.origin.x.value + mask.size.width.value,
                    mask.origin.y.value + mask.size.height.value});
  return inner.left <= clip.left && inner.top <= clip.top && inner.right >= clip.right && inner.bottom >= clip.bottom;
}

// Gathers one scrolled layer's signatures while the scene is walked.
class LayerBuilder {
 public:
  // Beyond this many, the foreign areas become their bounding box.
  static constexpr std::size_t kMaxForeign = 16;

  // Sets up two grids in different coordinates: `members` in the layer's own, where content keeps
  // its tile while it scrolls by whole pixels, and `others` over the window's tiles.
  LayerBuilder(const zuda::scene::ScrolledLayer& layer, geometry::Size<DevicePixels> drawable, std::int32_t columns,
               std::int32_t rows)
      : clip_(layer.clip.origin.x.value, layer.clip.origin.y.value,
              layer.clip.origin.x.value + layer.clip.size.width.value,
              layer.clip.origin.y.value + layer.clip.size.height.value) {
    out_.layer = layer;
    const Area window{0, 0, static_cast<float>(drawable.width.value), static_cast<float>(drawable.height.value)};
    // `clip` holds each pixel the clip touches, `whole_pixels` only those entirely inside it.
    // Pixels the clip's edges cross mix layer content with what lies around it, so only the second
    // set can be moved.
    out_.clip = rounded_out(intersection(clip_, window));
    out_.whole_pixels = rounded_in(intersection(clip_, window));
    // Floor rather than a cast, so that an offset moving by whole pixels moves the anchor by the
    // same amount on both sides of zero: -0.5 and 0.5 give -1 and 0.
    out_.anchor = {DevicePixels(static_cast<std::int32_t>(std::floor(layer.offset.x.value))),
                   DevicePixels(static_cast<std::int32_t>(std::floor(layer.offset.y.value)))};
    constexpr std::int32_t side = TileSignatures::kTileSide;
    constexpr std::int32_t row = LayerSignatures::kRowHeight;
    const DeviceRect& clip = out_.clip;
    const std::int32_t left = clip.origin.x.value - out_.anchor.x.value;
    const std::int32_t top = clip.origin.y.value - out_.anchor.y.value;
    out_.first_column = floor_div(left, side);
    out_.first_row = floor_div(top, row);
    // Counts every column the clip meets in layer coordinates. Were the side 64, a clip from -10
    // with width 100 would start at column -1 and end before floor_div(153, 64) = 2, which makes 3
    // columns.
    out_.columns = floor_div(left + clip.size.width.value + side - 1, side) - out_.first_column;
    out_.rows = floor_div(top + clip.size.height.value + row - 1, row) - out_.first_row;
    out_.members.assign(static_cast<std::size_t>(std::max(out_.columns * out_.rows, 0)), 0);
    out_.others.assign(static_cast<std::size_t>(columns * rows), 0);
    // The builder keeps a reference to out_.others, so from here on this object must not be moved
    // or copied.
    others_.emplace(drawable, columns, rows, out_.others);
  }

  std::uint64_t id() const { return out_.layer.id; }

  template <typename Record>
  void add(std::uint64_t kind, const Record& record, std::uint64_t hash) {
    if constexpr (kMayBeMember<Record>) {
      // A member goes into the member grid alone. If it were in `others` as well, every scroll
      // would change those tiles and the move would save nothing.
      if (is_member(record)) {
        add_member(kind, record);
        return;
      }
    }
    // Folded for the whole window and not just the clip, since moved_damage relies on this grid
    // for changes outside the layer too.
    others_->add(kind, record, hash);
    const Area touched = intersection(touched_area(record), clip_);
    if (!(touched.left < touched.right && touched.top < touched.bottom)) return;
    if constexpr (std::is_same_v<Record, zuda::scene::Quad>) {
      // A backdrop looks the same after a shift, so it need not be redrawn when the layer scrolls;
      // its hash is kept so that a change of colour rules the move out.
      if (covers_uniformly(record, clip_)) {
        backdrop_.push_back({combine(kind, hash), record.order});
        // Only a fully opaque backdrop hides what is below it. The highest one counts, and finish
        // drops everything of a lower order.
        if (record.fill.color.a >= 1.0f) opaque_floor_ = std::max(opaque_floor_, record.order);
        return;
      }
    }
    // Whatever else shows through the clip stays put while the copied pixels move, so its place is
    // remembered for moved_damage to repair.
    foreign_.push_back({rounded_out(touched), record.order});
  }

  // What lies under an opaque backdrop never shows through the clip.
  LayerSignatures finish() && {
    std::uint32_t highest_backdrop = 0;
    for (const auto& [hash, order] : backdrop_) {
      // The opaque backdrop itself has the floor's own order and so stays in the hash. With no
      // opaque backdrop the floor is 0 and nothing is dropped.
      if (order < opaque_floor_) continue;
      out_.backdrop = combine(out_.backdrop, hash);
      highest_backdrop = std::max(highest_backdrop, order);
    }
    for (const auto& [rect, order] : foreign_) {
      if (order >= opaque_floor_) out_.foreign.push_back(rect);
    }
    // False as soon as one remaining backdrop is at or above the lowest member: backdrops at
    // orders 1 and 3 with members from 2 on give 3 < 2, and scrolled_layer then refuses to move
    // the layer.
    out_.backdrop_below = highest_backdrop < lowest_member_;
    // The box may cover pixels no foreign record touches, which costs some drawing but leaves no
    // wrong pixel behind.
    if (out_.foreign.size() > kMaxForeign) {
      DeviceRect box = out_.foreign.front();
      for (const DeviceRect& rect : out_.foreign) box = union_of(box, rect);
      out_.foreign.assign(1, box);
    }
    // Refers to out_.others, so it is dropped before out_ is moved from.
    others_.reset();
    return std::move(out_);
  }

 private:
  template <typename Record>
  bool is_member(const Record& record) const {
    // Goes by the mask and not by who painted the record, so something fixed inside the clip
    // counts too. That still works: a record staying at y = 100 while the anchor goes from 0 to
    // -20 moves from 100 to 120 in layer coordinates, so both its old and new tiles differ and are
    // redrawn.
    const auto& mask = record.content_mask.bounds;
    return mask.origin.x.value >= clip_.left && mask.origin.y.value >= clip_.top &&
           mask.origin.x.value + mask.size.width.value <= clip_.right &&
           mask.origin.y.value + mask.size.height.value <= clip_.bottom;
  }

  template <typename Record>
  void add_member(std::uint64_t kind, const Record& record) {
    // Updated before the test for an empty area, so a member that paints nothing still counts
    // towards the order check.
    lowest_member_ = std::min(lowest_member_, record.order);
    const Record seen = in_layer(record, out_.layer.clip, out_.anchor);
    const std::uint64_t tagged = combine(kind, record_hash(kind, seen));
    // Taken from the original record: the copy in `seen` holds edges where its mask's size should
    // be and is fit only for hashing.
    const Area touched = touched_area(record);
    const auto dx = static_cast<float>(out_.anchor.x.value);
    const auto dy = static_cast<float>(out_.anchor.y.value);
    const Area area{touched.left - dx, touched.top - dy, touched.right - dx, touched.bottom - dy};
    if (!(area.left < area.right && area.top < area.bottom)) return;
    constexpr auto side = static_cast<float>(TileSignatures::kTileSide);
    constexpr auto height = static_cast<float>(LayerSignatures::kRowHeight);
    // Layer coordinates can be negative, so the floor is needed before the cast: -0.5 belongs to
    // column -1, while the cast alone would give 0.
    const std::int32_t first_column = std::max(static_cast<std::int32_t>(std::floor(area.left / side)), out_.first_column);
    const std::int32_t first_row = std::max(static_cast<std::int32_t>(std::floor(area.top / height)), out_.first_row);
    const std::int32_t last_column =
        std::min(static_cast<std::int32_t>(std::ceil(area.right / side)) - 1, out_.first_column + out_.columns - 1);
    const std::int32_t last_row =
        std::min(static_cast<std::int32_t>(std::ceil(area.bottom / height)) - 1, out_.first_row + out_.rows - 1);
    for (std::int32_t row = first_row; row <= last_row; ++row) {
      for (std::int32_t column = first_column; column <= last_column; ++column) {
        auto& tile = out_.members[static_cast<std::size_t>((row - out_.first_row) * out_.columns +
                                                           (column - out_.first_column))];
        tile = combine(tile, tagged);
      }
    }
  }

  Area clip_;
  LayerSignatures out_;
  // Optional because it can be built only once out_.others has its size, and must be gone before
  // out_ is handed out.
  std::optional<SignatureBuilder> others_;
  // Backdrop quads' hashes and the other records' areas, with their orders.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> backdrop_;
  std::vector<std::pair<DeviceRect, std::uint32_t>> foreign_;
  std::uint32_t opaque_floor_ = 0;  // the highest opaque backdrop's order
  // Stays at the maximum when the layer has no members, so an empty layer puts nearly any backdrop
  // below its members.
  std::uint32_t lowest_member_ = std::numeric_limits<std::uint32_t>::max();
};

}  // namespace

TileSignatures TileSignatures::of(const zuda::scene::Scene& scene, geometry::Size<DevicePixels> drawable) {
  TileSignatures signatures;
  signatures.drawable_ = drawable;
  // A drawable without area gets no tiles and no layers.
  if (drawable.width.value <= 0 || drawable.height.value <= 0) return signatures;
  signatures.columns_ = (drawable.width.value + kTileSide - 1) / kTileSide;
  signatures.rows_ = (drawable.height.value + kTileSide - 1) / kTileSide;
  signatures.hashes_.assign(static_cast<std::size_t>(signatures.columns_ * signatures.rows_), 0);
  SignatureBuilder builder(drawable, signatures.columns_, signatures.rows_, signatures.hashes_);
  std::vector<LayerBuilder> layers;  // each builds into itself: never moved
  // Reserving for every layer keeps emplace_back from reallocating, which would move builders
  // whose inner references point into themselves.
  layers.reserve(scene.scrolled_layers().size());
  for (const zuda::scene::ScrolledLayer& layer : scene.scrolled_layers()) {
    // Layers are matched between frames by id, so only the first with a given id is kept.
    if (std::ranges::any_of(layers, [&](const LayerBuilder& known) { return known.id() == layer.id; })) continue;
    layers.emplace_back(layer, drawable, signatures.columns_, signatures.rows_);
  }
  const auto add = [&]<typename Record>(std::uint64_t kind, const Record& record, std::uint64_t hash) {
    builder.add(kind, record, hash);
    for (LayerBuilder& layer : layers) layer.add(kind, record, hash);
  };
  const auto add_all = [&]<typename Record>(std::uint64_t kind, std::span<const Record> records) {
    for (const Record& record : records) add(kind, record, record_hash(kind, record));
  };
  // The batches have to be walked in draw order, because both the tile hashes and the comparison
  // between frames depend on it.
  for (auto batches = scene.batches(); auto batch = batches.next();) {
    std::visit(xstd::Overloaded{
                   [&](std::span<const zuda::scene::Shadow> records) { add_all(0, records); },
                   [&](std::span<const zuda::scene::Quad> records) { add_all(1, records); },
                   [&](std::span<const zuda::scene::Path> records) { add_all(2, records); },
                   [&](std::span<const zuda::scene::Underline> records) { add_all(3, records); },
                   [&](const zuda::scene::MonochromeSpriteBatch& sprites) { add_all(4, sprites.sprites); },
                   [&](const zuda::scene::PolychromeSpriteBatch& sprites) { add_all(5, sprites.sprites); },
                   [&](std::span<const zuda::scene::PaintSurface> records) {
                     // The mark is taken once per surface, so the window's grid and every layer's
                     // grid fold in the same value.
                     for (const auto& surface : records) add(6, surface, next_surface_mark());
                   },
               },
               *batch);
  }
  for (LayerBuilder& layer : layers) signatures.layers_.push_back(std::move(layer).finish());
  return signatures;
}

// Outside the grid the answer is 0, the value of a tile no member touched. That lets moved_damage
// compare two frames whose grids cover different parts of the layer without special cases.
std::uint64_t LayerSignatures::member_at(std::int32_t column, std::int32_t row) const {
  const std::int32_t x = column - first_column;
  const std::int32_t y = row - first_row;
  if (x < 0 || y < 0 || x >= columns || y >= rows) return 0;
  return members[static_cast<std::size_t>(y * columns + x)];
}

DeviceRect TileSignatures::tile_bounds(std::int32_t column, std::int32_t row) const {
  const std::int32_t x = column * kTileSide;
  const std::int32_t y = row * kTileSide;
  // Tiles in the last column and row are cut to the drawable: with a side of 64 and a width of
  // 100, column 1 is 36 wide. The indices must lie inside the grid, or the size turns negative.
  return {{DevicePixels(x), DevicePixels(y)},
          {DevicePixels(std::min(kTileSide, drawable_.width.value - x)),
           DevicePixels(std::min(kTileSide, drawable_.height.value - y))}};
}


namespace {

// Cells of `width` × `height` over a drawable, from its top left.
struct CellGrid {
  geometry::Size<DevicePixels> drawable;
  std::int32_t width;
  std::int32_t height;

  std::int32_t columns() const { return (drawable.width.value + width - 1) / width; }
  std::int32_t rows() const { return (drawable.height.value + height - 1) / height; }
  // The cell's area, cut to the drawable.
  DeviceRect cell(std::int32_t column, std::int32_t row) const {
    const std::int32_t x = column * width;
    const std::int32_t y = row * height;
    return {{DevicePixels(x), DevicePixels(y)},
            {DevicePixels(std::min(width, drawable.width.value - x)),
             DevicePixels(std::min(height, drawable.height.value - y))}};
  }
};

CellGrid tile_grid(const TileSignatures& signatures) {
  return {signatures.drawable(), TileSignatures::kTileSide, TileSignatures::kTileSide};
}

DeviceRect intersection(const DeviceRect& a, const DeviceRect& b) {
  const std::int32_t left = std::max(a.origin.x.value, b.origin.x.value);
  const std::int32_t top = std::max(a.origin.y.value, b.origin.y.value);
  const std::int32_t right = std::min(a.origin.x.value + a.size.width.value, b.origin.x.value + b.size.width.value);
  const std::int32_t bottom =
      std::min(a.origin.y.value + a.size.height.value, b.origin.y.value + b.size.height.value);
  // Rectangles that only share an edge do not meet. Callers recognise the empty result by its area
  // of 0.
  if (right <= left || bottom <= top) return {};
  return {{DevicePixels(left), DevicePixels(top)}, {DevicePixels(right - left), DevicePixels(bottom - top)}};
}

// At most kMaxRects disjoint rectangles covering `rects` (disjoint): the two
// whose joint box draws the fewest pixels that did not change are joined,
// and so on, each box taking in whatever else it meets. A few small changes
// far apart (a line of text, a thumb, a button) stay small, where their one
// bounding box could span the window. Beyond kJoinedAtMost rectangles, too
// many to pair cheaply, their bounding box.
std::vector<DeviceRect> joined(std::vector<DeviceRect> rects) {
  constexpr std::size_t kJoinedAtMost = 32;
  if (rects.size() <= DamageTracker::kMaxRects) return rects;
  if (rects.size() > kJoinedAtMost) {
    DeviceRect box = rects.front();
    for (const DeviceRect& rect : rects) box = union_of(box, rect);
    return {box};
  }
  while (rects.size() > DamageTracker::kMaxRects) {
    std::size_t first = 0;
    std::size_t second = 1;
    std::int64_t least = std::numeric_limits<std::int64_t>::max();
    for (std::size_t a = 0; a < rects.size(); ++a) {
      for (std::size_t b = a + 1; b < rects.size(); ++b) {
        // The pixels a joint box would draw for nothing. Two 10 by 10 squares side by side with a
        // gap of 10 have a box of 300 pixels, so joining them wastes 300 - 100 - 100 = 100.
        const std::int64_t unchanged = area(union_of(rects[a], rects[b])) - area(rects[a]) - area(rects[b]);
        if (unchanged < least) {
          least = unchanged;
          first = a;
          second = b;
        }
      }
    }
    DeviceRect box = union_of(rects[first], rects[second]);
    // `second` is always the larger index, so erasing it first leaves `first` valid.
    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(second));
    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(first));
    // A box that grew can meet rectangles it missed before, so the search starts over after each
    // one taken in; the erase has invalidated the iterator anyway. This is what keeps the result
    // disjoint.
    for (bool grew = true; grew;) {
      grew = false;
      for (auto rect = rects.begin(); rect != rects.end(); ++rect) {
        if (area(intersection(box, *rect)) == 0) continue;
        box = union_of(box, *rect);
        rects.erase(rect);
        grew = true;
        break;
      }
    }
    // At least two rectangles went and one comes back, so the outer loop always ends.
    rects.push_back(box);
  }
  return rects;
}

// The cells `changed` says changed, as runs along each row, each run joined
// to the rectangle of the same columns that ends on the row above; beyond
// kMaxRects joined (above); everything when that covers more than half.
template <typename Changed>
Damage merged(const CellGrid& next, Changed&& changed) {
  std::vector<DeviceRect> rects;
  // Indices and not pointers, because `rects` may reallocate as runs are added.
  std::vector<std::size_t> open;  // rects ending on the row above
  for (std::int32_t row = 0; row < next.rows(); ++row) {
    std::vector<std::size_t> ending;
    for (std::int32_t column = 0; column < next.columns();) {
      if (!changed(column, row)) {
        ++column;
        continue;
      }
      const std::int32_t first = column;
      while (column < next.columns() && changed(column, row)) ++column;
      const DeviceRect run = union_of(next.cell(first, row), next.cell(column - 1, row));
      // Only a run with the same left edge and width extends a rectangle, so no unchanged cell is
      // taken in. If columns 2 to 4 changed on two rows, they make one rectangle; columns 2 to 5
      // on the next row start another.
      const auto above = std::ranges::find_if(open, [&](std::size_t index) {
        return rects[index].origin.x == run.origin.x && rects[index].size.width == run.size.width;
      });
      if (above != open.end()) {
        rects[*above] = union_of(rects[*above], run);
        ending.push_back(*above);
      } else {
        rects.push_back(run);
        ending.push_back(rects.size() - 1);
      }
    }
    // A rectangle that was not continued on this row is no longer open, so a later run of the same
    // columns cannot bridge the gap.
    open = std::move(ending);
  }

  rects = joined(std::move(rects));
  std::int64_t damaged = 0;
  for (const DeviceRect& rect : rects) damaged += area(rect);
  const std::int64_t whole = static_cast<std::int64_t>(next.drawable.width.value) * next.drawable.height.value;
  // Measured after joining, since that can add unchanged pixels. Exactly half still counts as
  // partial, and no rectangles at all means that nothing changed.
  if (damaged * 2 > whole) return Damage::everything();
  return {false, std::move(rects), {}};
}

DeviceRect moved(const DeviceRect& rect, DevicePoint by) {
  return {{rect.origin.x + by.x, rect.origin.y + by.y}, rect.size};
}

// Marks every cell of `grid` that `rect` meets.
void mark(std::vector<bool>& cells, const CellGrid& grid, const DeviceRect& rect) {
  // Cut to the drawable first, so the indices below stay inside `cells`; a rectangle wholly
  // outside marks nothing.
  const DeviceRect seen = intersection(rect, {{}, grid.drawable});
  if (area(seen) == 0) return;
  const std::int32_t first_column = seen.origin.x.value / grid.width;
  const std::int32_t first_row = seen.origin.y.value / grid.height;
  // Uses the last pixel inside, not the edge: with cells 64 wide, a rectangle from 0 to 64 gives
  // 63 / 64 = 0 and leaves column 1 alone.
  const std::int32_t last_column = (seen.origin.x.value + seen.size.width.value - 1) / grid.width;
  const std::int32_t last_row = (seen.origin.y.value + seen.size.height.value - 1) / grid.height;
  for (std::int32_t row = first_row; row <= last_row; ++row) {
    for (std::int32_t column = first_column; column <= last_column; ++column) {
      cells[static_cast<std::size_t>(row * grid.columns() + column)] = true;
    }
  }
}

// What of `outer` lies outside `inner` (a part of it), as up to four bands:
// above and below it the whole width, beside it its height.
std::vector<DeviceRect> around(const DeviceRect& outer, const DeviceRect& inner) {
  // For an outer square from 0 to 100 and an inner part from x = 10 and y = 20 to the same far
  // corner, the bands are the top 20 rows at full width and the left 10 columns below them. The
  // side bands take only the inner height, so no two bands overlap.
  const std::int32_t left = outer.origin.x.value;
  const std::int32_t top = outer.origin.y.value;
  const std::int32_t right = left + outer.size.width.value;
  const std::int32_t bottom = top + outer.size.height.value;
  const std::int32_t inner_left = inner.origin.x.value;
  const std::int32_t inner_top = inner.origin.y.value;
  const std::int32_t inner_right = inner_left + inner.size.width.value;
  const std::int32_t inner_bottom = inner_top + inner.size.height.value;
  const auto edges = [](std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    return DeviceRect{{DevicePixels(x0), DevicePixels(y0)}, {DevicePixels(x1 - x0), DevicePixels(y1 - y0)}};
  };
  std::vector<DeviceRect> bands;
  if (inner_top > top) bands.push_back(edges(left, top, right, inner_top));
  if (inner_bottom < bottom) bands.push_back(edges(left, inner_bottom, right, bottom));
  if (inner_left > left) bands.push_back(edges(left, inner_top, inner_left, inner_bottom));
  if (inner_right < right) bands.push_back(edges(inner_right, inner_top, right, inner_bottom));
  return bands;
}

// The one layer that scrolled by whole pixels between `held` and `next`,
// with what its move needs unchanged; nothing when none or several did.
std::optional<std::pair<const LayerSignatures*, const LayerSignatures*>> scrolled_layer(
    const TileSignatures& held, const TileSignatures& next) {
  // The pointers returned lead into the layers of `held` and `next`, so both must outlive their
  // use. Without a result the caller falls back to comparing window tiles, which is right for any
  // change but redraws more.
  std::optional<std::pair<const LayerSignatures*, const LayerSignatures*>> found;
  for (const LayerSignatures& now : next.layers()) {
    const auto before = std::ranges::find_if(
        held.layers(), [&](const LayerSignatures& layer) { return layer.layer.id == now.layer.id; });
    if (before == held.layers().end()) continue;
    if (before->layer.offset == now.layer.offset) continue;
    // A frame's damage carries a single move, so a second scrolled layer rules it out.
    if (found) return std::nullopt;
    const float dx = now.layer.offset.x.value - before->layer.offset.x.value;
    const float dy = now.layer.offset.y.value - before->layer.offset.y.value;
    // A fractional move would resample what was drawn.
    if (dx != std::round(dx) || dy != std::round(dy)) return std::nullopt;
    // The pixels are moved by the difference of the anchors, so it must equal the offset's own;
    // rounding in the floats could otherwise make them disagree.
    if (now.anchor.x - before->anchor.x != DevicePixels(static_cast<std::int32_t>(dx)) ||
        now.anchor.y - before->anchor.y != DevicePixels(static_cast<std::int32_t>(dy))) {
      return std::nullopt;
    }
    // With another clip or backdrop, the pixels held would be wrong throughout the clip, and no
    // list of changed tiles would say so.
    if (before->layer.clip != now.layer.clip || before->backdrop != now.backdrop || !before->backdrop_below ||
        !now.backdrop_below) {
      return std::nullopt;
    }
    found.emplace(&*before, &now);
  }
  return found;
}

// The damage of a frame whose one layer scrolled (damage.h), in cells as
// high as the members' rows: a line that scrolls in damages its own rows.
Damage moved_damage(const TileSignatures& next, const LayerSignatures& before, const LayerSignatures& now) {
  // How far the content moved on screen: negative y when it went up.
  const DevicePoint by{now.anchor.x - before.anchor.x, now.anchor.y - before.anchor.y};
  const DeviceRect& clip = now.clip;
  const DeviceRect& inner = now.whole_pixels;
  const CellGrid grid{next.drawable(), TileSignatures::kTileSide, LayerSignatures::kRowHeight};
  const CellGrid tiles = tile_grid(next);
  std::vector<bool> cells(static_cast<std::size_t>(grid.columns() * grid.rows()), false);
  for (std::int32_t row = 0; row < next.rows(); ++row) {
    for (std::int32_t column = 0; column < next.columns(); ++column) {
      const auto tile = static_cast<std::size_t>(row * next.columns() + column);
      // Both grids have the same size because damage has already compared the drawables.
      if (now.others[tile] != before.others[tile]) mark(cells, grid, tiles.cell(column, row));
    }
  }
  for (const DeviceRect& rect : now.foreign) mark(cells, grid, rect);
  // The copy carries along the image of whatever did not scroll. With content moving by -20, a
  // scrollbar thumb at 100 to 140 leaves an image at 80 to 120, which has to be drawn over, as
  // does the place where it stands now.
  for (const DeviceRect& rect : before.foreign) mark(cells, grid, intersection(moved(rect, by), clip));

  // What stays inside the clip's whole pixels; the rest of them is exposed,
  // drawn in cells. The pixels the clip's edges cross are drawn as they are:
  // a ring a pixel thick at most.
  const DeviceRect destination = intersection(inner, moved(inner, by));
  if (area(destination) == 0) return Damage::everything();
  for (const DeviceRect& band : around(inner, destination)) mark(cells, grid, band);
  // Kept out of the cell grid, where bands one pixel thick would grow to whole cells.
  const std::vector<DeviceRect> ring = around(clip, inner);

  // Content that changed, where it shows now.
  const std::int32_t first_column = std::min(before.first_column, now.first_column);
  // Spans both frames' grids, so tiles that only one of them has are compared as well.
  const std::int32_t first_row = std::min(before.first_row, now.first_row);
  const std::int32_t last_column =
      std::max(before.first_column + before.columns, now.first_column + now.columns) - 1;
  const std::int32_t last_row = std::max(before.first_row + before.rows, now.first_row + now.rows) - 1;
  for (std::int32_t row = first_row; row <= last_row; ++row) {
    for (std::int32_t column = first_column; column <= last_column; ++column) {
      if (now.member_at(column, row) == before.member_at(column, row)) continue;
      const DeviceRect content{
          {DevicePixels(column * TileSignatures::kTileSide), DevicePixels(row * LayerSignatures::kRowHeight)},
          {DevicePixels(TileSignatures::kTileSide), DevicePixels(LayerSignatures::kRowHeight)}};
      // Turns a layer tile back into window coordinates with the new anchor, because the damage is
      // about where content shows after the move. Tiles that scrolled out of the clip come out
      // empty and mark nothing.
      mark(cells, grid, intersection(moved(content, now.anchor), clip));
    }
  }

  Damage damage = merged(grid, [&](std::int32_t column, std::int32_t row) {
    return cells[static_cast<std::size_t>(row * grid.columns() + column)];
  });
  // When everything is drawn there is no use in moving pixels first.
  if (damage.full) return damage;
  // Added after merging, so up to four of these bands come on top of kMaxRects and are not counted
  // in the half-window limit.
  damage.rects.insert(damage.rects.end(), ring.begin(), ring.end());
  // A move names its source, so the destination is shifted back: in the example above, 130 to 500
  // moves by -30 onto 100 to 470.
  damage.move = Move{moved(destination, {-by.x, -by.y}), by};
  return damage;
}

}  // namespace

Damage DamageTracker::damage(const TileSignatures& next, std::uint32_t age) const {
  // An age of 1 means the target holds the frame presented last, 2 the one before it. Age 0, or
  // one beyond the history, leaves its content unknown.
  if (age == 0 || age > history_.size()) return Damage::everything();
  const TileSignatures& held = history_[age - 1];
  // Equal drawables also mean equal grids, which the tile-by-tile comparisons below depend on.
  if (held.drawable() != next.drawable()) return Damage::everything();
  // Pixels can be moved only inside the frame presented last.
  if (age == 1) {
    if (const auto layer = scrolled_layer(held, next)) return moved_damage(next, *layer->first, *layer->second);
  }
  return merged(tile_grid(next),
                [&](std::int32_t column, std::int32_t row) { return next.at(column, row) != held.at(column, row); });
}

std::vector<DeviceRect> Damage::shown() const {
  // Moved pixels are not drawn again but do change on screen, so their destination is included for
  // whoever presents only the changed areas.
  std::vector<DeviceRect> areas = rects;
  if (move) areas.push_back(move->destination());
  return areas;
}

void DamageTracker::presented(TileSignatures shown) {
  // The newest frame goes to the front, which is what makes age - 1 the right index; the oldest
  // drops out once there are more than kHistory.
  history_.push_front(std::move(shown));
  if (history_.size() > kHistory) history_.pop_back();
}

}  // namespace zuda_gl
