#include "zuda_gl/damage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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
  value ^= value >> 30;
  value *= 0xbf58476d1ce4e5b9ULL;
  value ^= value >> 27;
  value *= 0x94d049bb133111ebULL;
  value ^= value >> 31;
  return value;
}

constexpr std::uint64_t combine(std::uint64_t seed, std::uint64_t value) {
  return mix(seed + 0x9e3779b97f4a7c15ULL + value);
}

std::uint64_t hash_bytes(std::uint64_t seed, std::span<const std::byte> bytes) {
  std::uint64_t hash = seed;
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, 8);
    hash = combine(hash, word);
  }
  std::uint64_t tail = bytes.size();
  std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
  return combine(hash, tail);
}

// A record's bytes after its leading draw order.
template <typename Record>
std::uint64_t record_hash(std::uint64_t kind, const Record& record) {
  static_assert(std::is_trivially_copyable_v<Record> && offsetof(Record, order) == 0);
  const auto bytes = std::as_bytes(std::span(&record, 1)).subspan(sizeof(record.order));
  return hash_bytes(kind, bytes);
}

std::uint64_t record_hash(std::uint64_t kind, const zuda::scene::Path& path) {
  std::uint64_t hash = hash_bytes(kind, std::as_bytes(std::span(&path.bounds, 1)));
  hash = hash_bytes(hash, std::as_bytes(std::span(&path.content_mask, 1)));
  hash = hash_bytes(hash, std::as_bytes(std::span(&path.color, 1)));
  return hash_bytes(hash, std::as_bytes(std::span(path.vertices)));
}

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
    const Area area = touched_area(record);
    const float left = std::max(area.left, 0.0f);
    const float top = std::max(area.top, 0.0f);
    const float right = std::min(area.right, width_);
    const float bottom = std::min(area.bottom, height_);
    if (!(left < right && top < bottom)) return;  // NaN edges draw nothing either
    constexpr auto side = static_cast<float>(TileSignatures::kTileSide);
    const auto first_column = static_cast<std::int32_t>(left / side);
    const auto last_column = std::min(columns_ - 1, static_cast<std::int32_t>(std::ceil(right / side)) - 1);
    const auto first_row = static_cast<std::int32_t>(top / side);
    const auto last_row = std::min(rows_ - 1, static_cast<std::int32_t>(std::ceil(bottom / side)) - 1);
    const std::uint64_t tagged = combine(kind, hash);
    for (std::int32_t row = first_row; row <= last_row; ++row) {
      for (std::int32_t column = first_column; column <= last_column; ++column) {
        std::uint64_t& tile = hashes_[static_cast<std::size_t>(row * columns_ + column)];
        tile = combine(tile, tagged);
      }
    }
  }

  template <typename Record>
  void add_all(std::uint64_t kind, std::span<const Record> records) {
    for (const Record& record : records) add(kind, record, record_hash(kind, record));
  }

 private:
  float width_;
  float height_;
  std::int32_t columns_;
  std::int32_t rows_;
  std::vector<std::uint64_t>& hashes_;
};

// Changed on every scene: a surface's frame is not in the scene.
std::uint64_t next_surface_mark() {
  static std::uint64_t mark = 0;
  return ++mark;
}

}  // namespace

TileSignatures TileSignatures::of(const zuda::scene::Scene& scene, geometry::Size<DevicePixels> drawable) {
  TileSignatures signatures;
  signatures.drawable_ = drawable;
  if (drawable.width.value <= 0 || drawable.height.value <= 0) return signatures;
  signatures.columns_ = (drawable.width.value + kTileSide - 1) / kTileSide;
  signatures.rows_ = (drawable.height.value + kTileSide - 1) / kTileSide;
  signatures.hashes_.assign(static_cast<std::size_t>(signatures.columns_ * signatures.rows_), 0);
  SignatureBuilder builder(drawable, signatures.columns_, signatures.rows_, signatures.hashes_);
  for (auto batches = scene.batches(); auto batch = batches.next();) {
    std::visit(xstd::Overloaded{
                   [&](std::span<const zuda::scene::Shadow> records) { builder.add_all(0, records); },
                   [&](std::span<const zuda::scene::Quad> records) { builder.add_all(1, records); },
                   [&](std::span<const zuda::scene::Path> records) { builder.add_all(2, records); },
                   [&](std::span<const zuda::scene::Underline> records) { builder.add_all(3, records); },
                   [&](const zuda::scene::MonochromeSpriteBatch& sprites) { builder.add_all(4, sprites.sprites); },
                   [&](const zuda::scene::PolychromeSpriteBatch& sprites) { builder.add_all(5, sprites.sprites); },
                   [&](std::span<const zuda::scene::PaintSurface> records) {
                     for (const auto& surface : records) builder.add(6, surface, next_surface_mark());
                   },
               },
               *batch);
  }
  return signatures;
}

DeviceRect TileSignatures::tile_bounds(std::int32_t column, std::int32_t row) const {
  const std::int32_t x = column * kTileSide;
  const std::int32_t y = row * kTileSide;
  return {{DevicePixels(x), DevicePixels(y)},
          {DevicePixels(std::min(kTileSide, drawable_.width.value - x)),
           DevicePixels(std::min(kTileSide, drawable_.height.value - y))}};
}

namespace {

std::int64_t area(const DeviceRect& rect) {
  return static_cast<std::int64_t>(rect.size.width.value) * rect.size.height.value;
}

DeviceRect union_of(const DeviceRect& a, const DeviceRect& b) {
  const std::int32_t left = std::min(a.origin.x.value, b.origin.x.value);
  const std::int32_t top = std::min(a.origin.y.value, b.origin.y.value);
  const std::int32_t right = std::max(a.origin.x.value + a.size.width.value, b.origin.x.value + b.size.width.value);
  const std::int32_t bottom =
      std::max(a.origin.y.value + a.size.height.value, b.origin.y.value + b.size.height.value);
  return {{DevicePixels(left), DevicePixels(top)}, {DevicePixels(right - left), DevicePixels(bottom - top)}};
}

}  // namespace

Damage DamageTracker::damage(const TileSignatures& next, std::uint32_t age) const {
  if (age == 0 || age > history_.size()) return Damage::everything();
  const TileSignatures& held = history_[age - 1];
  if (held.drawable() != next.drawable()) return Damage::everything();

  // Runs of changed tiles along each row, each run joined to the rectangle
  // of the same columns that ends on the row above.
  std::vector<DeviceRect> rects;
  std::vector<std::size_t> open;  // rects ending on the row above
  for (std::int32_t row = 0; row < next.rows(); ++row) {
    std::vector<std::size_t> ending;
    for (std::int32_t column = 0; column < next.columns();) {
      if (next.at(column, row) == held.at(column, row)) {
        ++column;
        continue;
      }
      const std::int32_t first = column;
      while (column < next.columns() && next.at(column, row) != held.at(column, row)) ++column;
      const DeviceRect run = union_of(next.tile_bounds(first, row), next.tile_bounds(column - 1, row));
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
    open = std::move(ending);
  }

  if (rects.size() > kMaxRects) {
    DeviceRect box = rects.front();
    for (const DeviceRect& rect : rects) box = union_of(box, rect);
    rects.assign(1, box);
  }
  std::int64_t damaged = 0;
  for (const DeviceRect& rect : rects) damaged += area(rect);
  const std::int64_t whole = static_cast<std::int64_t>(next.drawable().width.value) * next.drawable().height.value;
  if (damaged * 2 > whole) return Damage::everything();
  return {false, std::move(rects)};
}

void DamageTracker::presented(TileSignatures shown) {
  history_.push_front(std::move(shown));
  if (history_.size() > kHistory) history_.pop_back();
}

}  // namespace zuda_gl
